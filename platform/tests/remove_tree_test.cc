// Removing scratch trees: deeper than PATH_MAX, with unreadable directories
// and links that must not be followed, and while faults are armed.

#include "platform/remove_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/fault_injection.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace {

using testing_support::Exists;
using testing_support::TempDir;
using testing_support::WriteFile;

// Makes `levels` nested directories of long names below `root`, each by a
// name relative to its parent, and a file at the bottom.
void MakeDeepTree(const std::string& root, int levels) {
  const std::string name(200, 'd');
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < levels; ++i) {
    ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
    const int child = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    ASSERT_GE(child, 0);
    fd = child;
  }
  const int file = openat(fd, "bottom", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  EXPECT_GE(file, 0);
  close(file);
  close(fd);
}

TEST(RemoveTreeTest, RemovesDeepUnreadableTreesWithoutFollowingLinks) {
  TempDir scratch("remove_tree");
  const std::string outside = scratch / "outside";
  testing_support::MakeDirectories(outside);
  WriteFile(outside + "/keep", "kept");

  const std::string root = scratch / "tree";
  testing_support::MakeDirectories(root + "/locked/inner");
  WriteFile(root + "/locked/inner/f", "x");
  WriteFile(root + "/plain", "y");
  ASSERT_EQ(symlink(outside.c_str(), (root + "/link").c_str()), 0);
  MakeDeepTree(root, (PATH_MAX / 200) + 4);
  ASSERT_EQ(chmod((root + "/locked/inner").c_str(), 0), 0);
  ASSERT_EQ(chmod((root + "/locked").c_str(), 0), 0);

  EXPECT_TRUE(platform::RemoveTree(root).ok());
  EXPECT_FALSE(Exists(root));
  EXPECT_TRUE(Exists(outside + "/keep"));  // the link went, not what it points to
}

TEST(RemoveTreeTest, RemovesAFileOrALinkItselfAndReportsAMissingPath) {
  TempDir scratch("remove_tree");
  const std::string target = scratch.Write("target", "t");
  ASSERT_EQ(symlink(scratch.path().c_str(), (scratch / "link").c_str()), 0);
  EXPECT_TRUE(platform::RemoveTree(scratch / "link").ok());
  EXPECT_TRUE(Exists(target));
  EXPECT_TRUE(platform::RemoveTree(target).ok());
  EXPECT_FALSE(Exists(target));
  EXPECT_EQ(platform::RemoveTree(scratch / "missing").systemError(), ENOENT);
}

TEST(RemoveTreeTest, CleansUpWhileEveryOpenAndReadFails) {
  TempDir scratch("remove_tree");
  const std::string root = scratch / "tree";
  testing_support::MakeDirectories(root + "/a/b");
  WriteFile(root + "/a/b/f", "x");
  {
    platform::ScopedFault open(platform::FaultPoint::kOpen, 1, EMFILE, true);
    platform::InjectFault(platform::FaultPoint::kRead, 1, EIO, true);
    EXPECT_TRUE(platform::RemoveTree(root).ok());
  }
  EXPECT_FALSE(Exists(root));
}

}  // namespace
