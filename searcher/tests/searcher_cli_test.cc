// Black-box tests: the built searcher run from a table of command lines.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_info.h"
#include "platform/file_time.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

using testing_support::InDirectory;
using testing_support::ProgramRun;
using testing_support::RunProgram;

const std::string kSearcher = SUITE_BINARY_DIR "/bin/searcher";
constexpr char kEmptyDigest[] = "d41d8cd98f00b204e9800998ecf8427e";
constexpr int kNobody = 65534;

// The five time and size attributes as the file system reports them now.
std::string InfoText(const std::string& path) {
  platform::FileInfo info;
  EXPECT_TRUE(platform::GetFileInfo(path, &info).ok()) << path;
  char text[256];
  std::snprintf(text, sizeof text,
                " TimeCreated=\"%" PRId64 "\" TimeLastAccessed=\"%" PRId64 "\" TimeLastModified=\"%" PRId64
                "\" FileSizeAllocated=\"%" PRIu64 "\" FileSizeReal=\"%" PRIu64 "\"",
                platform::FileTimeToUnixMillis(info.creationTime), platform::FileTimeToUnixMillis(info.lastAccessTime),
                platform::FileTimeToUnixMillis(info.lastWriteTime), info.sizeBytes, info.sizeBytes);
  return text;
}

class SearcherCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tree is the working directory of most runs: no plug-in below it.
    tree_.Write("empty.txt", "");
    tree_.Write("abc.txt", "abc");  // md5 900150983cd24fb0d6963f7d28e17f72
    tree_.Write("note.txt", "a plain text note\nwith two lines\n");
    ASSERT_EQ(mkfifo((tree_ / "fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((tree_ / "sub").c_str(), 0755), 0);
    // Times before 1970 for access and write.
    struct timespec old[2] = {{-315619200, 0}, {-1, 999000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tree_ / "abc.txt").c_str(), old, 0), 0);
  }
  ProgramRun Run(const std::vector<std::string>& args, const std::string& cwd = "") {
    return RunProgram(kSearcher, args, InDirectory(cwd.empty() ? tree_.path() : cwd));
  }
  testing_support::TempDir tree_{"searcher_cli_test"};
};

TEST_F(SearcherCli, CommandLinesGiveTheirLineAndExitCode) {
  const std::string abcHash = " MD5Hash=\"0x900150983cd24fb0d6963f7d28e17f72\"";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string expected;
    int exitCode;
  } cases[] = {
      {"no switch prints an empty line", {}, "\n", 0},
      {"other letter case is ignored", {"/md5", "/FileName=abc.txt"}, "\n", 0},
      {"unknown arguments are ignored", {"abc.txt", "-x", "/Help"}, "\n", 0},
      {"digest alone", {"/MD5", "/FileName=abc.txt"}, abcHash + "\n", 0},
      {"type alone", {"/ZOKID", "/FileName=empty.txt"}, " ZOKID=\"0x32\" Encrypted=\"False\"\n", 0},
      {"digest then type whatever the order", {"/ZOKID", "/FileName=empty.txt", "/MD5"},
       std::string(" MD5Hash=\"0x") + kEmptyDigest + "\" ZOKID=\"0x32\" Encrypted=\"False\"\n", 0},
      {"prefix spellings count", {"/MD5sum", "/ZOKIDs", "/FileName=empty.txt"},
       std::string(" MD5Hash=\"0x") + kEmptyDigest + "\" ZOKID=\"0x32\" Encrypted=\"False\"\n", 0},
      {"kit names what no test claims", {"/ZOKID", "/FileName=note.txt"}, " ZOKID=\"0x10000203\" Encrypted=\"False\"\n", 0},
      {"empty /FileName= keeps the earlier name", {"/FileName=abc.txt", "/FileName=", "/MD5"}, abcHash + "\n", 0},
      {"later /FileName= replaces it", {"/FileName=empty.txt", "/FileName=abc.txt", "/MD5"}, abcHash + "\n", 0},
      {"empty /GenerateEIDX= stays in single-file mode", {"/GenerateEIDX=", "/MD5", "/FileName=abc.txt"},
       abcHash + "\n", 0},
      {"index mode prints nothing", {"/GenerateEIDX=sub", "/MD5", "/FileName=abc.txt"}, "", 0},
      {"missing file with /FileInfo", {"/FileInfo", "/MD5", "/FileName=missing"}, "No such file or directory\n", 1},
      {"missing file with /MD5", {"/MD5", "/FileName=missing"}, "Error opening File\n", 1},
      {"missing file with /ZOKID", {"/ZOKID", "/FileName=missing"}, "Error opening File\n", 1},
      {"no file name with /MD5", {"/MD5"}, "Error opening File\n", 1},
      {"directory as the file", {"/MD5", "/ZOKID", "/FileName=sub"}, "Error opening File\n", 1},
      {"FIFO never blocks", {"/MD5", "/FileName=fifo"}, "Error opening File\n", 1},
      {"device is not read", {"/ZOKID", "/FileName=/dev/zero"}, "Error opening File\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run = Run(c.args);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.output, c.expected);
    EXPECT_EQ(run.exitCode, c.exitCode);
  }
}

TEST_F(SearcherCli, FileInfoComesFirstWithTimesBefore1970AsMinusOne) {
  const std::string info = InfoText(tree_ / "abc.txt");
  EXPECT_NE(info.find(" TimeLastAccessed=\"-1\" TimeLastModified=\"-1\" FileSizeAllocated=\"3\" FileSizeReal=\"3\""),
            std::string::npos)
      << info;
  ProgramRun run = Run({"/ZOKID", "/MD5", "/FileInfo", "/FileName=abc.txt"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, info + " MD5Hash=\"0x900150983cd24fb0d6963f7d28e17f72\" ZOKID=\"0x10000203\" Encrypted=\"False\"\n");
}

TEST_F(SearcherCli, FileInfoOfOddFiles) {
  // A sparse file over 4 GiB, a directory and a FIFO: attributes only, no reading.
  const std::string big = tree_ / "big.bin";
  const int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 5000000000LL), 0);
  close(fd);
  for (const char* name : {"big.bin", "sub", "fifo"}) {
    SCOPED_TRACE(name);
    ProgramRun run = Run({"/FileInfo", std::string("/FileName=") + name});
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, InfoText(tree_ / name) + "\n");
  }
  EXPECT_NE(InfoText(big).find("FileSizeReal=\"5000000000\""), std::string::npos);
}

TEST_F(SearcherCli, PluginIsLookedUpBelowTheCurrentDirectory) {
  const std::string note = tree_ / "note.txt";
  const std::string args = "/FileName=" + note;
  ProgramRun withPlugin = Run({"/ZOKID", args}, SUITE_BINARY_DIR "/bin/testplugins/encrypted");
  EXPECT_EQ(withPlugin.output, " ZOKID=\"0x20000007\" Encrypted=\"True\"\n");
  ProgramRun special = Run({"/ZOKID", args}, SUITE_BINARY_DIR "/bin/testplugins/special");
  EXPECT_EQ(special.output, " ZOKID=\"0x200000ff\" Encrypted=\"False\"\n");
  ProgramRun withoutPlugin = Run({"/ZOKID", args}, "/");
  EXPECT_EQ(withoutPlugin.output, " ZOKID=\"0x10000203\" Encrypted=\"False\"\n");
  // An empty file never reaches the plug-in.
  ProgramRun empty = Run({"/ZOKID", "/FileName=" + (tree_ / "empty.txt")}, SUITE_BINARY_DIR "/bin/testplugins/encrypted");
  EXPECT_EQ(empty.output, " ZOKID=\"0x32\" Encrypted=\"False\"\n");
}

TEST_F(SearcherCli, FileWithoutReadPermission) {
  if (geteuid() != 0 && access("/", W_OK) == 0) GTEST_SKIP() << "cannot make an unreadable file for this user";
  ASSERT_EQ(chmod(tree_.path().c_str(), 0755), 0);
  const std::string locked = tree_.Write("locked.txt", "secret");
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  testing_support::RunOptions options = InDirectory("/");
  options.asUser = geteuid() == 0 ? kNobody : -1;  // root reads everything: run as nobody
  ProgramRun read = RunProgram(kSearcher, {"/MD5", "/FileName=" + locked}, options);
  EXPECT_EQ(read.output, "Error opening File\n");
  EXPECT_EQ(read.exitCode, 1);
  ProgramRun info = RunProgram(kSearcher, {"/FileInfo", "/FileName=" + locked}, options);
  EXPECT_EQ(info.output, InfoText(locked) + "\n");
  EXPECT_EQ(info.exitCode, 0);
}

}  // namespace
