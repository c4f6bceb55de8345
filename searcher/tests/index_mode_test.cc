// Index mode, run through the built searcher: whole index files compared
// with their expected text, and every index checked with libxml2.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/md5.h"
#include "index_test_support.h"
#include "platform/clock.h"
#include "platform/file_info.h"
#include "platform/file_time.h"
#include "testing/files.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

using index_support::Attributes;
using testing_support::InDirectory;
using testing_support::ProgramRun;
using testing_support::ReadFile;
using testing_support::RunProgram;

const std::string kSearcher = SUITE_BINARY_DIR "/bin/searcher";
constexpr char kEmptyDigest[] = "d41d8cd98f00b204e9800998ecf8427e";
constexpr int kNobody = 65534;

std::string InfoText(const std::string& path, bool link = false) {
  platform::FileInfo info;
  EXPECT_TRUE((link ? platform::GetLinkInfo(path, &info) : platform::GetFileInfo(path, &info)).ok()) << path;
  char text[256];
  std::snprintf(text, sizeof text,
                " TimeCreated=\"%" PRId64 "\" TimeLastAccessed=\"%" PRId64 "\" TimeLastModified=\"%" PRId64
                "\" FileSizeAllocated=\"%" PRIu64 "\" FileSizeReal=\"%" PRIu64 "\"",
                platform::FileTimeToUnixMillis(info.creationTime), platform::FileTimeToUnixMillis(info.lastAccessTime),
                platform::FileTimeToUnixMillis(info.lastWriteTime), info.sizeBytes, info.sizeBytes);
  return text;
}

// The File element as the index format defines it, CR LF included.
std::string Element(int number, const std::string& name, const std::string& origPath, const std::string& localPath,
                    const std::string& digest, const std::string& type, const std::string& info,
                    const char* encrypted = "False") {
  return "<File FileNumber=\"" + std::to_string(number) + "\" VolumeNumber=\"0\" OrigName=\"" + name +
         "\" OrigPath=\"" + origPath + "\" FOCHHit=\"False\" LocalPath=\"" + localPath +
         "\" Category=\"MISC\" Encrypted=\"" + encrypted + "\" LocalName=\"" + name + "\" FileType=\"" + type +
         "\" MD5Hash=\"" + digest + "\" IncidentCounter=\"0\" Deleted=\"False\" " + info + " ClusterMap=\"\"/>\r\n";
}

std::string Header(const std::string& name, const std::string& timeSortStart) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<!DOCTYPE EvidenceIndex SYSTEM \"EvidenceIndex.dtd\">\r\n"
         "<!--\r\n"
         "    Document   : " + name + ".eidx\r\n"
         "    Created on : \r\n"
         "    Author     : Quillon\r\n"
         "    Description:\r\n"
         "        File entry information.\r\n"
         "-->\r\n"
         "\r\n"
         "<EvidenceIndex version=\"1.0\" TimeSortStart=\"" + timeSortStart + "\">\r\n"
         "<StandardHeader Header = \"\"/>\r\n"
         "<SpecificHeader Header = \"\"/>\r\n";
}

std::vector<std::string> SplitCrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
    lines.push_back(text.substr(start, at + 2 - start));
  }
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

std::string Attribute(const std::string& line, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const size_t at = line.find(key);
  if (at == std::string::npos) return "";
  const size_t start = at + key.size();
  return line.substr(start, line.find('"', start) - start);
}

class IndexMode : public ::testing::Test {
 protected:
  // Runs index mode from a working directory without a plug-in.
  ProgramRun Index(const std::string& root, int asUser = -1) {
    testing_support::RunOptions options = InDirectory(work_.path());
    options.asUser = asUser;
    return RunProgram(kSearcher, {"/GenerateEIDX=" + root}, options);
  }
  // Parses the index with libxml2; fails the test when it is not well-formed.
  std::vector<Attributes> Parse(const std::string& indexPath) {
    std::vector<Attributes> files;
    std::string error;
    EXPECT_TRUE(index_support::ParseIndex(ReadFile(indexPath), &files, &error)) << error;
    return files;
  }
  testing_support::TempDir work_{"index_mode_work"};
  testing_support::TempDir tree_{"index_mode_tree"};
};

TEST_F(IndexMode, WholeIndexOfASmallTree) {
  const std::string root = tree_ / "case";
  ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((root + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((root + "/sub/deep").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((root + "/nothing").c_str(), 0755), 0);
  tree_.Write("case/a&b<c>.txt", "first note\n");
  tree_.Write("case/sub/deep/notes.txt", "deep note, plain text\n");
  tree_.Write("case/sub/empty", "");
  struct timespec old[2] = {{-315619200, 0}, {-86400, 0}};  // 1960 and 1969
  ASSERT_EQ(utimensat(AT_FDCWD, (root + "/sub/empty").c_str(), old, 0), 0);

  const int64_t before = platform::CurrentUnixMillis();
  ProgramRun run = Index(root);
  const int64_t after = platform::CurrentUnixMillis();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "");

  const std::string indexPath = root + "/case.eidx";
  const std::string text = ReadFile(indexPath);
  const std::vector<std::string> lines = SplitCrLfLines(text);
  ASSERT_EQ(lines.size(), 13u + 4u + 1u);
  const std::string start = Attribute(lines[10], "TimeSortStart");
  ASSERT_FALSE(start.empty());
  EXPECT_GE(std::stoll(start), before);
  EXPECT_LE(std::stoll(start), after);
  std::string header;
  for (int i = 0; i < 13; ++i) header += lines[i];
  EXPECT_EQ(header, Header("case", start));
  EXPECT_EQ(lines.back(), "</EvidenceIndex>\r\n");

  // Elements: numbered 0.. in line order; the two files of sub/... come
  // together (depth-first); each line exactly as expected.
  std::set<std::string> seen;
  size_t indexPrefixBytes = 0;
  std::vector<std::string> dirsInOrder;
  for (int i = 0; i < 4; ++i) {
    const std::string& line = lines[13 + i];
    SCOPED_TRACE(line);
    EXPECT_EQ(Attribute(line, "FileNumber"), std::to_string(i));
    const std::string name = Attribute(line, "OrigName");
    seen.insert(name);
    dirsInOrder.push_back(Attribute(line, "LocalPath"));
    if (name == "case.eidx") {
      // Listed with what had reached the disk when the walk met it.
      indexPrefixBytes = text.find(line);
      const std::string prefix = text.substr(0, indexPrefixBytes);
      EXPECT_EQ(Attribute(line, "MD5Hash"), common::Md5::HexOf(prefix.data(), prefix.size()));
      EXPECT_EQ(Attribute(line, "FileSizeReal"), std::to_string(prefix.size()));
      EXPECT_EQ(Attribute(line, "FileType"), "0x10000202");  // XML
      EXPECT_EQ(Attribute(line, "LocalPath"), "");
      continue;
    }
    std::string expected;
    if (name == "a&amp;b&lt;c&gt;.txt") {
      expected = Element(i, name, root, "", common::Md5::HexOf("first note\n", 11), "0x10000203",
                         InfoText(root + "/a&b<c>.txt"));
    } else if (name == "notes.txt") {
      expected = Element(i, name, root + "/sub/deep", "sub/deep", common::Md5::HexOf("deep note, plain text\n", 22),
                         "0x10000203", InfoText(root + "/sub/deep/notes.txt"));
    } else if (name == "empty") {
      expected = Element(i, name, root + "/sub", "sub", kEmptyDigest, "0x32", InfoText(root + "/sub/empty"));
      EXPECT_NE(expected.find("TimeLastAccessed=\"-1\" TimeLastModified=\"-1\""), std::string::npos);
    }
    EXPECT_EQ(line, expected);
    EXPECT_NE(line.find("Deleted=\"False\"  TimeCreated="), std::string::npos);  // two blanks
  }
  EXPECT_EQ(seen, (std::set<std::string>{"a&amp;b&lt;c&gt;.txt", "case.eidx", "notes.txt", "empty"}));
  // Depth-first: the files below sub/ are adjacent.
  int subRuns = 0;
  for (size_t i = 0; i < dirsInOrder.size(); ++i) {
    if (dirsInOrder[i].rfind("sub", 0) == 0 && (i == 0 || dirsInOrder[i - 1].rfind("sub", 0) != 0)) ++subRuns;
  }
  EXPECT_EQ(subRuns, 1);
  EXPECT_EQ(Parse(indexPath).size(), 4u);
}

TEST_F(IndexMode, EmptyRootListsOnlyTheIndexItselfAndTrailingSlashesAreIgnored) {
  const std::string root = tree_ / "bare";
  ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
  ProgramRun run = Index(root + "//");
  EXPECT_EQ(run.exitCode, 0);
  std::vector<Attributes> files = Parse(root + "/bare.eidx");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0]["OrigName"], "bare.eidx");
  EXPECT_EQ(files[0]["OrigPath"], root);
  // The header alone had reached the disk when the walk met the index.
  const std::string text = ReadFile(root + "/bare.eidx");
  const std::string header = text.substr(0, text.find("<File"));
  EXPECT_EQ(files[0]["FileSizeReal"], std::to_string(header.size()));
  EXPECT_EQ(files[0]["MD5Hash"], common::Md5::HexOf(header.data(), header.size()));
}

TEST_F(IndexMode, DotRootIsNamedAfterTheDirectory) {
  const std::string root = tree_ / "here";
  ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
  tree_.Write("here/x.txt", "x\n");
  ProgramRun run = RunProgram(kSearcher, {"/GenerateEIDX=."}, InDirectory(root));
  EXPECT_EQ(run.exitCode, 0);
  std::vector<Attributes> files = Parse(root + "/here.eidx");
  ASSERT_EQ(files.size(), 2u);
  for (Attributes& f : files) EXPECT_EQ(f["OrigPath"], ".");
}

TEST_F(IndexMode, EveryLinuxNameStaysWellFormedAndDecodesBack) {
  const std::string root = tree_ / "names";
  ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
  const std::vector<std::string> names = {
      "double\"quote",  "apos'trophe",       "amp&ersand",       "<angle>",         "tab\there",
      "line\nfeed",     "carriage\rreturn",  std::string("ctl\x01" "x", 5), "latin1-\xE9\xE8",
      "bad-\xFF\xFE",   "utf8-caf\xC3\xA9",  "back\\slash",      "looks\\x41escaped", "&#9;&amp;",
      std::string(255, 'n'),
  };
  const std::string subName = "dir \"<&>'\t\xFF";
  ASSERT_EQ(mkdir((root + "/" + subName).c_str(), 0755), 0);
  for (const std::string& n : names) tree_.Write("names/" + subName + "/" + n, n);

  ProgramRun run = Index(root);
  EXPECT_EQ(run.exitCode, 0);
  std::vector<Attributes> files = Parse(root + "/names.eidx");
  ASSERT_EQ(files.size(), names.size() + 1);
  std::set<std::string> decoded;
  for (Attributes& f : files) {
    if (f["OrigName"] == "names.eidx") continue;
    const std::string name = searcher::UnescapeName(f["OrigName"]);
    decoded.insert(name);
    EXPECT_EQ(f["LocalName"], f["OrigName"]);
    EXPECT_EQ(searcher::UnescapeName(f["LocalPath"]), subName);
    EXPECT_EQ(searcher::UnescapeName(f["OrigPath"]), root + "/" + subName);
    EXPECT_EQ(f["MD5Hash"], common::Md5::HexOf(name.data(), name.size())) << name;
  }
  EXPECT_EQ(decoded, std::set<std::string>(names.begin(), names.end()));
}

TEST_F(IndexMode, DeepTreeWithASmallStack) {
  const std::string root = tree_ / "deep";
  std::string dir = root;
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  std::string relative;
  for (int i = 0; i < 200; ++i) {
    dir += "/d";
    relative += relative.empty() ? "d" : "/d";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  }
  tree_.Write(dir.substr(tree_.path().size() + 1) + "/bottom.txt", "at the bottom\n");
  // 64 KiB of stack: the walk keeps its own stack of directories.
  ProgramRun run = testing_support::RunShell("ulimit -s 64 && exec '" + kSearcher + "' '/GenerateEIDX=" + root + "'",
                                             InDirectory(work_.path()));
  EXPECT_EQ(run.exitCode, 0);
  std::vector<Attributes> files = Parse(root + "/deep.eidx");
  ASSERT_EQ(files.size(), 2u);
  Attributes& bottom = files[0]["OrigName"] == "bottom.txt" ? files[0] : files[1];
  EXPECT_EQ(bottom["OrigName"], "bottom.txt");
  EXPECT_EQ(bottom["LocalPath"], relative);
  EXPECT_EQ(bottom["OrigPath"], dir);
}

TEST_F(IndexMode, LinksAreNotFollowedAndSpecialFilesNeverHang) {
  const std::string root = tree_ / "odd";
  ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((root + "/sub").c_str(), 0755), 0);
  tree_.Write("odd/sub/real.txt", "real content\n");
  ASSERT_EQ(symlink("..", (root + "/sub/loop").c_str()), 0);
  ASSERT_EQ(symlink("real.txt", (root + "/sub/link.txt").c_str()), 0);
  ASSERT_EQ(symlink("/etc/passwd", (root + "/outside").c_str()), 0);
  ASSERT_EQ(mkfifo((root + "/fifo").c_str(), 0644), 0);
  const std::string socketPath = root + "/socket";
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(fd, 1), 0);
  const bool devices = mknod((root + "/zero").c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;

  ProgramRun run = Index(root);
  close(fd);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0);
  std::vector<Attributes> files = Parse(root + "/odd.eidx");
  std::map<std::string, Attributes> byName;
  for (Attributes& f : files) byName[f["LocalPath"] + "|" + f["OrigName"]] = f;
  EXPECT_EQ(files.size(), byName.size()) << "a file listed twice: a link was followed";
  EXPECT_EQ(files.size(), 7u + (devices ? 1u : 0u));
  EXPECT_EQ(byName["sub|real.txt"]["MD5Hash"], common::Md5::HexOf("real content\n", 13));
  // Links describe themselves: their own size (the length of the target path), no digest, no type.
  for (const char* key : {"sub|loop", "sub|link.txt", "|outside"}) {
    SCOPED_TRACE(key);
    Attributes& f = byName[key];
    EXPECT_EQ(f["MD5Hash"], "");
    EXPECT_EQ(f["FileType"], "0xffffffff");
    EXPECT_EQ(f["Encrypted"], "False");
  }
  EXPECT_EQ(byName["|outside"]["FileSizeReal"], "11");
  std::vector<std::string> special = {"|fifo", "|socket"};
  if (devices) special.push_back("|zero");
  for (const std::string& key : special) {
    SCOPED_TRACE(key);
    Attributes& f = byName[key];
    EXPECT_EQ(f["MD5Hash"], "");
    EXPECT_EQ(f["FileType"], "0xffffffff");
    EXPECT_EQ(f["FileSizeReal"], "0");
    EXPECT_NE(f["TimeLastModified"], "-1");
  }
}

TEST_F(IndexMode, UnreadablePartsAsAnUnprivilegedUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the walk as another user";
  ASSERT_EQ(chmod(tree_.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(work_.path().c_str(), 0755), 0);
  const std::string root = tree_ / "locked";
  ASSERT_EQ(mkdir(root.c_str(), 0777), 0);
  ASSERT_EQ(chmod(root.c_str(), 0777), 0);
  ASSERT_EQ(mkdir((root + "/closed").c_str(), 0755), 0);
  tree_.Write("locked/closed/hidden.txt", "cannot be listed\n");
  ASSERT_EQ(chmod((root + "/closed").c_str(), 0), 0);
  const std::string secret = tree_.Write("locked/secret.txt", "cannot be read\n");
  ASSERT_EQ(chmod(secret.c_str(), 0), 0);

  ProgramRun run = Index(root, kNobody);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "");
  std::vector<Attributes> files = Parse(root + "/locked.eidx");
  ASSERT_EQ(files.size(), 2u);  // the index and the unreadable file; nothing from closed/
  Attributes& f = files[0]["OrigName"] == "secret.txt" ? files[0] : files[1];
  EXPECT_EQ(f["OrigName"], "secret.txt");
  EXPECT_EQ(f["Encrypted"], "False");
  EXPECT_EQ(f["MD5Hash"], "");
  EXPECT_EQ(f["FileType"], "0xffffffff");
  EXPECT_EQ(f["FileSizeReal"], "15");  // its information is still readable

  // The index cannot be created: nothing is written, nothing printed, exit 0.
  const std::string readOnly = tree_ / "readonly";
  ASSERT_EQ(mkdir(readOnly.c_str(), 0755), 0);
  ProgramRun refused = Index(readOnly, kNobody);
  EXPECT_EQ(refused.exitCode, 0);
  EXPECT_EQ(refused.output, "");
  EXPECT_NE(access((readOnly + "/readonly.eidx").c_str(), F_OK), 0);
  ProgramRun missing = Index(tree_ / "missing");
  EXPECT_EQ(missing.exitCode, 0);
  EXPECT_EQ(missing.output, "");
}

}  // namespace
