// Index mode over trees that fight back: names planted where the index
// goes, entries swapped for links between the listing and the examination,
// trees deeper than the open-file limit and paths longer than the system's
// path limit, a disk that fills up, a plug-in planted in the evidence, and
// the system failing an open, read or write anywhere in the walk.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/md5.h"
#include "index_test_support.h"
#include "platform/fault_injection.h"
#include "searcher/directory_walk.h"
#include "searcher/index_mode.h"
#include "testing/files.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

using index_support::Attributes;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kSearcher = SUITE_BINARY_DIR "/bin/searcher";
const std::string kEncryptedPlugin = SUITE_BINARY_DIR "/bin/testplugins/encrypted/detect/detect.so";

std::vector<Attributes> ParseIndexFile(const std::string& path) {
  std::vector<Attributes> files;
  std::string error;
  EXPECT_TRUE(index_support::ParseIndex(ReadFile(path), &files, &error)) << path << ": " << error;
  return files;
}

// The elements by "LocalPath|OrigName", names decoded.
std::map<std::string, Attributes> ByRelativePath(const std::vector<Attributes>& files) {
  std::map<std::string, Attributes> out;
  for (Attributes f : files) {
    const std::string key = searcher::UnescapeName(f["LocalPath"]) + "|" + searcher::UnescapeName(f["OrigName"]);
    EXPECT_EQ(out.count(key), 0u) << key << " listed twice";
    out[key] = f;
  }
  return out;
}

std::string Md5(const std::string& bytes) { return common::Md5::HexOf(bytes.data(), bytes.size()); }

testing_support::ProgramRun Index(const std::string& root, const std::string& workingDirectory,
                                  testing_support::RunOptions options = {}) {
  options.workingDirectory = workingDirectory;
  if (options.timeoutSeconds == 30) options.timeoutSeconds = 15;
  return testing_support::RunProgram(kSearcher, {"/GenerateEIDX=" + root}, options);
}

// --- The index's own name -------------------------------------------------

TEST(HostileIndexName, WhateverIsPlantedUnderTheIndexNameIsLeftAlone) {
  struct Case {
    const char* what;
    // Plants the name in `root`; `outside` is a directory outside the tree.
    std::function<void(const std::string& root, const std::string& outside)> plant;
    // Checks that nothing it leads to was written.
    std::function<void(const std::string& root, const std::string& outside)> unchanged;
  };
  const std::string precious = "not to be overwritten\n";
  const std::vector<Case> cases = {
      {"a link to a file outside the tree",
       [&](const std::string& root, const std::string& outside) {
         WriteFile(outside + "/target", precious);
         ASSERT_EQ(symlink((outside + "/target").c_str(), (root + "/case.eidx").c_str()), 0);
       },
       [&](const std::string& root, const std::string& outside) {
         EXPECT_EQ(ReadFile(outside + "/target"), precious);
         struct stat st {};
         ASSERT_EQ(lstat((root + "/case.eidx").c_str(), &st), 0);
         EXPECT_TRUE(S_ISLNK(st.st_mode));
       }},
      {"a dangling link",
       [](const std::string& root, const std::string& outside) {
         ASSERT_EQ(symlink((outside + "/created").c_str(), (root + "/case.eidx").c_str()), 0);
       },
       [](const std::string&, const std::string& outside) {
         EXPECT_FALSE(testing_support::Exists(outside + "/created"));
       }},
      {"a FIFO (opening it to write would wait for ever)",
       [](const std::string& root, const std::string&) {
         ASSERT_EQ(mkfifo((root + "/case.eidx").c_str(), 0644), 0);
       },
       [](const std::string& root, const std::string&) {
         struct stat st {};
         ASSERT_EQ(lstat((root + "/case.eidx").c_str(), &st), 0);
         EXPECT_TRUE(S_ISFIFO(st.st_mode));
       }},
      {"a hard link to another evidence file",
       [&](const std::string& root, const std::string&) {
         WriteFile(root + "/evidence.txt", precious);
         ASSERT_EQ(link((root + "/evidence.txt").c_str(), (root + "/case.eidx").c_str()), 0);
       },
       [&](const std::string& root, const std::string&) { EXPECT_EQ(ReadFile(root + "/evidence.txt"), precious); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tree("hostile_name");
    TempDir outside("hostile_outside");
    const std::string root = tree / "case";
    testing_support::MakeDirectories(root);
    WriteFile(root + "/note.txt", "a note\n");
    c.plant(root, outside.path());
    const testing_support::ProgramRun run = Index(root, outside.path());
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_NE(run.errors.find("case.eidx"), std::string::npos) << run.errors;
    c.unchanged(root, outside.path());
  }
}

TEST(HostileIndexName, AnEarlierIndexIsReplaced) {
  TempDir tree("earlier_index");
  const std::string root = tree / "case";
  testing_support::MakeDirectories(root);
  WriteFile(root + "/note.txt", "a note\n");
  WriteFile(root + "/case.eidx", std::string(200000, 'x'));  // longer than the new index
  const testing_support::ProgramRun run = Index(root, tree.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(ParseIndexFile(root + "/case.eidx").size(), 2u);
}

// --- Entries swapped between the listing and the examination ---------------

class SwappedEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tree_ / "case";
    testing_support::MakeDirectories(root_ + "/sub");
    WriteFile(root_ + "/victim.txt", "listed as a file\n");
    WriteFile(root_ + "/sub/inside.txt", "inside sub\n");
    WriteFile(outside_ / "secret.txt", secret_);
    testing_support::MakeDirectories(outside_ / "dir");
    WriteFile(outside_ / "dir/secret.txt", secret_);
  }
  // No element may carry the outside file's digest or name.
  void ExpectNothingFromOutside(const std::vector<Attributes>& files) {
    for (Attributes f : files) {
      EXPECT_NE(f["MD5Hash"], Md5(secret_)) << f["OrigName"];
      EXPECT_NE(f["OrigName"], "secret.txt");
    }
  }
  TempDir tree_{"swapped"};
  TempDir outside_{"swapped_outside"};
  std::string root_;
  const std::string secret_ = "root:x:0:0:outside the evidence\n";
};

TEST_F(SwappedEntries, AFileSwappedForALinkIsDescribedNotFollowed) {
  const std::string target = outside_ / "secret.txt";
  searcher::WalkOptions options;
  options.beforeEntry = [&](const std::string& dir, const std::string& name) {
    if (dir.empty() && name == "victim.txt") {
      ASSERT_EQ(unlink((root_ + "/victim.txt").c_str()), 0);
      ASSERT_EQ(symlink(target.c_str(), (root_ + "/victim.txt").c_str()), 0);
    }
  };
  const searcher::IndexRun run = searcher::GenerateIndex(root_, options);
  ASSERT_TRUE(run.created.ok()) << run.created.ToString();
  const std::vector<Attributes> files = ParseIndexFile(root_ + "/case.eidx");
  ExpectNothingFromOutside(files);
  std::map<std::string, Attributes> byPath = ByRelativePath(files);
  ASSERT_EQ(byPath.count("|victim.txt"), 1u);
  Attributes& victim = byPath["|victim.txt"];
  EXPECT_EQ(victim["MD5Hash"], "");
  EXPECT_EQ(victim["FileType"], "0xffffffff");
  EXPECT_EQ(victim["FileSizeReal"], std::to_string(target.size()));  // the link's own size
  EXPECT_EQ(byPath["sub|inside.txt"]["MD5Hash"], Md5("inside sub\n"));
}

TEST_F(SwappedEntries, ADirectorySwappedForALinkIsNotEntered) {
  searcher::WalkOptions options;
  options.beforeEntry = [&](const std::string& dir, const std::string& name) {
    if (dir.empty() && name == "sub") {
      ASSERT_EQ(rename((root_ + "/sub").c_str(), (outside_ / "moved").c_str()), 0);
      ASSERT_EQ(symlink((outside_ / "dir").c_str(), (root_ + "/sub").c_str()), 0);
    }
  };
  const searcher::IndexRun run = searcher::GenerateIndex(root_, options);
  ASSERT_TRUE(run.created.ok()) << run.created.ToString();
  const std::vector<Attributes> files = ParseIndexFile(root_ + "/case.eidx");
  ExpectNothingFromOutside(files);
  std::map<std::string, Attributes> byPath = ByRelativePath(files);
  ASSERT_EQ(byPath.count("|sub"), 1u) << "the link that took the directory's place is listed as a link";
  EXPECT_EQ(byPath["|sub"]["MD5Hash"], "");
  EXPECT_EQ(byPath["|sub"]["FileSizeReal"], std::to_string((outside_ / "dir").size()));
  EXPECT_EQ(byPath["|victim.txt"]["MD5Hash"], Md5("listed as a file\n"));
}

TEST_F(SwappedEntries, AClosedDirectorySwappedWhileTheWalkIsDeeperIsNotReentered) {
  // With three directories open at most, "a" is closed while the walk is in
  // a/b/c; it is then replaced by a link to a directory outside, whose
  // files must not appear when the walk comes back to the rest of "a".
  const std::string a = root_ + "/a";
  testing_support::MakeDirectories(a + "/b/c");
  WriteFile(a + "/b/c/deep.txt", "deep\n");
  for (int i = 0; i < 8; ++i) WriteFile(a + "/rest" + std::to_string(i) + ".txt", "rest\n");
  for (int i = 0; i < 8; ++i) WriteFile(outside_ / ("dir/decoy" + std::to_string(i) + ".txt"), secret_);
  searcher::WalkOptions options;
  options.maxOpenDirectories = 3;
  bool swapped = false;
  options.beforeEntry = [&](const std::string& dir, const std::string& name) {
    if (dir == "a/b/c" && name == "deep.txt") {
      ASSERT_EQ(rename(a.c_str(), (outside_ / "moved").c_str()), 0);
      ASSERT_EQ(symlink((outside_ / "dir").c_str(), a.c_str()), 0);
      swapped = true;
    }
  };
  const searcher::IndexRun run = searcher::GenerateIndex(root_, options);
  ASSERT_TRUE(run.created.ok()) << run.created.ToString();
  EXPECT_TRUE(swapped);
  const std::vector<Attributes> files = ParseIndexFile(root_ + "/case.eidx");
  for (Attributes f : files) EXPECT_EQ(f["OrigName"].find("decoy"), std::string::npos) << f["OrigName"];
  ExpectNothingFromOutside(files);
  EXPECT_EQ(ByRelativePath(files).count("a/b/c|deep.txt"), 1u);
}

// --- Depth and path length -----------------------------------------------

// Lines of an index that do not depend on when it was made: every File
// element but the index's own.
std::vector<std::string> StableLines(const std::string& text, const std::string& indexName) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
    const std::string line = text.substr(start, at - start);
    if (line.rfind("<File ", 0) == 0 && line.find("OrigName=\"" + indexName + "\"") == std::string::npos) {
      lines.push_back(line);
    }
  }
  return lines;
}

TEST(IndexDepth, HoldingFewDirectoriesOpenGivesTheSameIndex) {
  TempDir tree("few_open");
  const std::string root = tree / "case";
  // Six levels, two subdirectories and two files in each directory.
  std::vector<std::string> dirs = {root};
  for (int depth = 0; depth < 6; ++depth) {
    std::vector<std::string> next;
    for (const std::string& d : dirs) {
      testing_support::MakeDirectories(d);
      WriteFile(d + "/one.txt", "one " + d + "\n");
      WriteFile(d + "/two.bin", std::string(3000, static_cast<char>(depth)) + d);
      next.push_back(d + "/left");
      next.push_back(d + "/right");
    }
    dirs = next;
  }
  ASSERT_TRUE(searcher::GenerateIndex(root).written.ok());
  const std::vector<std::string> wide = StableLines(ReadFile(root + "/case.eidx"), "case.eidx");
  ASSERT_EQ(wide.size(), 2u * 63u);
  for (size_t bound : {3, 4, 5}) {
    SCOPED_TRACE(bound);
    searcher::WalkOptions options;
    options.maxOpenDirectories = bound;
    ASSERT_TRUE(searcher::GenerateIndex(root, options).written.ok());
    EXPECT_EQ(StableLines(ReadFile(root + "/case.eidx"), "case.eidx"), wide);
  }
}

TEST(IndexDepth, RunningOutOfDescriptorsClosesAShallowerDirectoryAndGoesOn) {
  // Deep in the tree, the open of a subdirectory or of a file fails once
  // with EMFILE: an open directory above is closed (its remaining entries
  // read ahead) and the open is tried again, so the index stays whole.
  TempDir tree("out_of_descriptors");
  const std::string root = tree / "case";
  testing_support::MakeDirectories(root + "/a/b/c/d");
  for (const char* dir : {"", "/a", "/a/b", "/a/b/c", "/a/b/c/d"}) {
    for (int i = 0; i < 3; ++i) WriteFile(root + dir + "/file" + std::to_string(i) + ".txt", root + dir + "\n");
  }
  ASSERT_TRUE(searcher::GenerateIndex(root).written.ok());
  const std::vector<std::string> whole = StableLines(ReadFile(root + "/case.eidx"), "case.eidx");
  ASSERT_EQ(whole.size(), 5u * 3u);
  struct Case {
    const char* directory;
    const char* entry;  // whose open fails
  } cases[] = {{"a/b/c", "d"}, {"a/b/c", "file1.txt"}, {"a/b/c/d", "file0.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.directory) + "/" + c.entry);
    bool failed = false;
    searcher::WalkOptions options;
    options.beforeEntry = [&](const std::string& dir, const std::string& name) {
      if (dir == c.directory && name == c.entry) {
        platform::InjectFault(platform::FaultPoint::kOpen, 1, EMFILE);
        failed = true;
      }
    };
    const searcher::IndexRun run = searcher::GenerateIndex(root, options);
    platform::ClearFaults();
    ASSERT_TRUE(run.written.ok()) << run.written.ToString();
    EXPECT_TRUE(failed);
    EXPECT_EQ(StableLines(ReadFile(root + "/case.eidx"), "case.eidx"), whole);
  }
}

TEST(IndexDepth, ThreeThousandLevelsAndPathsBeyondThePathLimitUnder256Descriptors) {
  TempDir tree("deep");
  const std::string root = tree / "deep";
  testing_support::MakeDirectories(root);
  constexpr int kLevels = 3000;
  constexpr int kMiddle = 2100;  // a path of more than 4,096 bytes already
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  std::string relative;
  std::string middleRelative;
  for (int level = 1; level <= kLevels; ++level) {
    ASSERT_EQ(mkdirat(fd, "d", 0755), 0) << level;
    const int sub = openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(sub, 0);
    close(fd);
    fd = sub;
    relative += relative.empty() ? "d" : "/d";
    const char* name = level == kMiddle ? "middle.txt" : level == kLevels ? "bottom.txt" : nullptr;
    if (name) {
      if (level == kMiddle) middleRelative = relative;
      const int file = openat(fd, name, O_WRONLY | O_CREAT | O_EXCL, 0644);
      ASSERT_GE(file, 0);
      ASSERT_EQ(write(file, name, strlen(name)), static_cast<ssize_t>(strlen(name)));
      close(file);
    }
  }
  close(fd);
  ASSERT_GT(root.size() + 1 + relative.size(), 6000u);
  ASSERT_GT(root.size() + 1 + middleRelative.size(), 4096u);

  testing_support::RunOptions options;
  options.openFileLimit = 256;
  const testing_support::ProgramRun run = Index(root, tree.path(), options);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  std::map<std::string, Attributes> byPath = ByRelativePath(ParseIndexFile(root + "/deep.eidx"));
  EXPECT_EQ(byPath.size(), 3u);
  for (const auto& [dir, name] : {std::pair{middleRelative, "middle.txt"}, std::pair{relative, "bottom.txt"}}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(byPath.count(dir + "|" + name), 1u);
    Attributes& f = byPath[dir + "|" + name];
    EXPECT_EQ(f["MD5Hash"], Md5(name));
    EXPECT_EQ(f["OrigPath"], root + "/" + dir);
    EXPECT_NE(f["FileType"], "0xffffffff");  // the kit read it too
    EXPECT_EQ(f["FileSizeReal"], std::to_string(strlen(name)));
  }
}

// --- Write failures -----------------------------------------------------

// A tree whose index takes several of the writer's 64 KiB flushes.
void MakeWideTree(const std::string& root, int files) {
  testing_support::MakeDirectories(root);
  for (int i = 0; i < files; ++i) {
    WriteFile(root + "/" + std::string(200, static_cast<char>('a' + i % 26)) + std::to_string(i), "x");
  }
}

TEST(IndexWriteFailure, AFailedWriteIsReportedAndLeavesNoIndex) {
  for (const char* faults : {"write:1:28", "write:2:28", "write:2:5"}) {
    SCOPED_TRACE(faults);
    TempDir tree("write_failure");
    const std::string root = tree / "wide";
    MakeWideTree(root, 300);
    testing_support::RunOptions options;
    options.environment = {std::string("SUITE_FAULTS=") + faults};
    const testing_support::ProgramRun run = Index(root, tree.path(), options);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_NE(run.errors.find(strerror(std::string(faults).ends_with("28") ? ENOSPC : EIO)), std::string::npos)
        << run.errors;
    EXPECT_FALSE(testing_support::Exists(root + "/wide.eidx"));
  }
}

TEST(IndexWriteFailure, AFullDiskIsReportedAndLeavesNoIndex) {
  TempDir mountPoint("small_tmpfs");
  if (mount("tmpfs", mountPoint.path().c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << strerror(errno)
                 << "); AFailedWriteIsReportedAndLeavesNoIndex covers the same case by fault injection";
  }
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{mountPoint.path()};
  const std::string root = mountPoint / "wide";
  MakeWideTree(root, 150);
  // Leave about 16 KiB free: the index needs far more.
  struct statvfs fs {};
  ASSERT_EQ(statvfs(root.c_str(), &fs), 0);
  const uint64_t free = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
  ASSERT_GT(free, 16384u);
  WriteFile(mountPoint / "filler", std::string(free - 16384, 'f'));
  const testing_support::ProgramRun run = Index(root, mountPoint.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find(strerror(ENOSPC)), std::string::npos) << run.errors;
  EXPECT_FALSE(testing_support::Exists(root + "/wide.eidx"));
}

// --- The detection plug-in ------------------------------------------------

TEST(IndexPlugin, APlugInInsideTheTreeIsNeverLoaded) {
  const std::string plugin = ReadFile(kEncryptedPlugin);  // answers "encrypted, type 7" for every file
  struct Case {
    const char* what;
    const char* workingDirectory;  // below the scratch directory
    const char* pluginDirectory;   // where detect.so is put
    const char* detectLink;        // when set: <workingDirectory>/detect is a link to this
    const char* root;              // the root given to /GenerateEIDX=
    bool used;
  } cases[] = {
      {"run from the root, '.' indexed", "ev", "ev/detect", nullptr, ".", false},
      {"run from a folder of the tree", "ev/sub", "ev/sub/detect", nullptr, "ev", false},
      {"detect/ a link into the tree", "work", "ev/plug", "ev/plug", "ev", false},
      {"plug-in outside the tree", "work", "work/detect", nullptr, "ev", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir scratch("plugin_inside");
    testing_support::MakeDirectories(scratch / "ev/sub");
    testing_support::MakeDirectories(scratch / c.workingDirectory);
    WriteFile(scratch / "ev/note.txt", "a plain note\n");
    testing_support::MakeDirectories(scratch / c.pluginDirectory);
    WriteFile(scratch / c.pluginDirectory + "/detect.so", plugin);
    if (c.detectLink) {
      ASSERT_EQ(symlink((scratch / c.detectLink).c_str(), (scratch / c.workingDirectory + "/detect").c_str()), 0);
    }
    const std::string root = std::string(c.root) == "." ? "." : scratch / c.root;
    const testing_support::ProgramRun run = Index(root, scratch / c.workingDirectory);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    std::map<std::string, Attributes> byPath = ByRelativePath(ParseIndexFile(scratch / "ev/ev.eidx"));
    ASSERT_EQ(byPath.count("|note.txt"), 1u);
    EXPECT_EQ(byPath["|note.txt"]["FileType"], c.used ? "0x20000007" : "0x10000203");
    EXPECT_EQ(byPath["|note.txt"]["Encrypted"], c.used ? "True" : "False");
  }
}

// --- The system failing mid-walk --------------------------------------------

// Every open (then every read) the walk makes fails once in turn: each run
// must list every file either correctly or as unreadable, and lose at most
// what the one failure explains (the failed directory's entries), never
// anything else.
TEST(IndexFaults, EachFailedOpenOrReadCostsOnlyWhatItTouched) {
  TempDir tree("walk_faults");
  const std::string root = tree / "case";
  const std::map<std::string, std::string> contents = {
      {"|a.txt", "first file\n"},          {"|b.bin", std::string(70000, 'b')},
      {"sub|c.txt", "in sub\n"},           {"sub/deeper|d.txt", "deeper still\n"},
      {"sub/deeper|e.txt", "deepest too\n"},
  };
  for (const auto& [key, bytes] : contents) {
    const size_t bar = key.find('|');
    const std::string dir = key.substr(0, bar).empty() ? root : root + "/" + key.substr(0, bar);
    testing_support::MakeDirectories(dir);
    WriteFile(dir + "/" + key.substr(bar + 1), bytes);
  }
  testing_support::MakeDirectories(root + "/empty");

  for (const auto& [point, error] : {std::pair{platform::FaultPoint::kOpen, EACCES},
                                     std::pair{platform::FaultPoint::kRead, EIO}}) {
    // Count the calls of a clean run (a fault armed far away keeps the count).
    uint64_t calls = 0;
    {
      platform::ScopedFault counting(point, uint64_t{1} << 40, error);
      ASSERT_TRUE(searcher::GenerateIndex(root).written.ok());
      calls = platform::FaultCalls(point);
    }
    ASSERT_GT(calls, 5u);
    for (uint64_t n = 1; n <= calls; ++n) {
      SCOPED_TRACE((point == platform::FaultPoint::kOpen ? "open " : "read ") + std::to_string(n));
      unlink((root + "/case.eidx").c_str());
      searcher::IndexRun run;
      {
        platform::ScopedFault fault(point, n, error);
        run = searcher::GenerateIndex(root);
      }
      if (!run.created.ok()) {
        EXPECT_FALSE(testing_support::Exists(root + "/case.eidx"));
        continue;
      }
      ASSERT_TRUE(run.written.ok()) << run.written.ToString();
      std::map<std::string, Attributes> byPath = ByRelativePath(ParseIndexFile(root + "/case.eidx"));
      int unreadable = 0;
      std::vector<std::string> missing;
      for (const auto& [key, bytes] : contents) {
        if (byPath.count(key) == 0) {
          missing.push_back(key);
          continue;
        }
        Attributes& f = byPath[key];
        EXPECT_EQ(f["FileSizeReal"], std::to_string(bytes.size())) << key;
        if (f["MD5Hash"] == Md5(bytes)) continue;
        ++unreadable;
        EXPECT_EQ(f["MD5Hash"], "") << key;  // never the digest of part of a file
        EXPECT_EQ(f["FileType"], "0xffffffff") << key;
        EXPECT_EQ(f["Encrypted"], "False") << key;
      }
      if (byPath.count("|case.eidx") != 0 && byPath["|case.eidx"]["MD5Hash"].empty()) ++unreadable;
      EXPECT_LE(unreadable, 1);
      if (missing.empty()) continue;
      EXPECT_EQ(unreadable, 0) << "one failure, two losses";
      // Whatever is missing lies in one directory whose open or listing
      // failed: everything missing shares its folder (or a folder below).
      const std::string first = missing.front().substr(0, missing.front().find('|'));
      for (const std::string& key : missing) {
        const std::string dir = key.substr(0, key.find('|'));
        EXPECT_TRUE(first.empty() || dir.rfind(first, 0) == 0 || first.rfind(dir, 0) == 0) << key;
      }
      if (point == platform::FaultPoint::kOpen) {
        // A directory that could not be opened loses all of its files.
        for (const auto& [key, bytes] : contents) {
          const std::string dir = key.substr(0, key.find('|'));
          if (!first.empty() && dir.rfind(first, 0) == 0) {
            EXPECT_EQ(byPath.count(key), 0u) << key;
          }
        }
      }
    }
  }
  unlink((root + "/case.eidx").c_str());
}

TEST(IndexFaults, AFailedWriteInProcessGivesExitCodeOneAndNoIndex) {
  TempDir tree("write_fault_in_process");
  const std::string root = tree / "wide";
  MakeWideTree(root, 300);
  std::string errors;
  int exitCode = 0;
  {
    platform::ScopedFault fault(platform::FaultPoint::kWrite, 2, ENOSPC);
    exitCode = searcher::RunIndexMode(root, &errors);
  }
  EXPECT_EQ(exitCode, 1);
  EXPECT_NE(errors.find(strerror(ENOSPC)), std::string::npos) << errors;
  EXPECT_FALSE(testing_support::Exists(root + "/wide.eidx"));
  // And without the fault, the same tree is indexed completely.
  EXPECT_EQ(searcher::RunIndexMode(root, &errors), 0);
  EXPECT_EQ(errors, "");
  EXPECT_EQ(ParseIndexFile(root + "/wide.eidx").size(), 301u);
}

}  // namespace
