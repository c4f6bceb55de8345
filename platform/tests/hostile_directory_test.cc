// The pieces a walk over a hostile tree stands on: files opened by name
// relative to a directory descriptor, an output file that is never written
// through a planted name, and deciding by device and inode whether one
// directory lies inside another.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/directory_chain.h"
#include "platform/directory_handle.h"
#include "platform/entry_file.h"
#include "platform/output_file.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(EntryFile, OpensWhatIsThereWithoutFollowingOrWaiting) {
  TempDir dir("entry_file");
  WriteFile(dir / "plain", "plain bytes");
  ASSERT_EQ(symlink("plain", (dir / "link").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  platform::DirectoryHandle handle;
  ASSERT_TRUE(platform::DirectoryHandle::Open(dir.path(), &handle).ok());

  platform::EntryFile file;
  EXPECT_TRUE(platform::EntryFile::Open(handle, "link", &file).Is(suite::StatusCode::kWrongKind));
  ASSERT_TRUE(platform::EntryFile::Open(handle, "fifo", &file).ok());  // no writer, and no wait
  EXPECT_EQ(file.Info().kind, platform::FileKind::kFifo);

  ASSERT_TRUE(platform::EntryFile::Open(handle, "plain", &file).ok());
  EXPECT_EQ(file.Info().kind, platform::FileKind::kRegular);
  EXPECT_EQ(file.Info().sizeBytes, 11u);
  // The path to the descriptor names the opened file even once its name
  // points elsewhere.
  const std::string viaDescriptor = file.PathToDescriptor();
  ASSERT_FALSE(viaDescriptor.empty());
  ASSERT_EQ(rename((dir / "plain").c_str(), (dir / "moved").c_str()), 0);
  WriteFile(dir / "plain", "another file");
  EXPECT_EQ(ReadFile(viaDescriptor), "plain bytes");
}

TEST(OutputFile, IsRemovedOnlyWhileItsNameStillNamesIt) {
  TempDir dir("output_file");
  platform::DirectoryHandle handle;
  ASSERT_TRUE(platform::DirectoryHandle::Open(dir.path(), &handle).ok());
  platform::OutputFile out;
  ASSERT_TRUE(platform::OutputFile::CreateIn(handle, "index", &out).ok());
  ASSERT_TRUE(out.Write("abc", 3).ok());
  // Replaced under the same name: the newcomer is not removed.
  ASSERT_EQ(rename((dir / "index").c_str(), (dir / "old").c_str()), 0);
  WriteFile(dir / "index", "someone else's");
  EXPECT_FALSE(out.RemoveFrom(handle).ok());
  EXPECT_EQ(ReadFile(dir / "index"), "someone else's");
  EXPECT_EQ(ReadFile(dir / "old"), "abc");

  platform::OutputFile again;
  EXPECT_TRUE(platform::OutputFile::CreateIn(handle, "old", &again).ok());  // plain, one link: truncated
  EXPECT_EQ(ReadFile(dir / "old"), "");
  EXPECT_TRUE(again.RemoveFrom(handle).ok());
  EXPECT_FALSE(testing_support::Exists(dir / "old"));
  EXPECT_TRUE(platform::OutputFile::CreateIn(handle, "", &again).Is(suite::StatusCode::kNotFound));
  testing_support::MakeDirectories(dir / "a-directory");
  EXPECT_FALSE(platform::OutputFile::CreateIn(handle, "a-directory", &again).ok());
}

TEST(DirectoryChain, InsideIsDecidedByTheDirectoriesNotTheirNames) {
  TempDir dir("directory_chain");
  testing_support::MakeDirectories(dir / "root/a/b");
  testing_support::MakeDirectories(dir / "elsewhere");
  ASSERT_EQ(symlink((dir / "root/a").c_str(), (dir / "elsewhere/into").c_str()), 0);
  platform::DirectoryHandle root;
  ASSERT_TRUE(platform::DirectoryHandle::Open(dir / "root", &root).ok());
  struct Case {
    std::string path;
    bool within;
  } cases[] = {
      {dir / "root", true},
      {dir / "root/a/b", true},
      {dir / "root/a/b/../..", true},
      {dir / "elsewhere/into/b", true},  // a link from outside into the tree
      {dir / "elsewhere", false},
      {dir.path(), false},
      {"/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    bool within = !c.within;
    ASSERT_TRUE(platform::DirectoryLiesWithin(c.path, root.Id(), &within).ok());
    EXPECT_EQ(within, c.within);
  }
  bool within = true;
  EXPECT_FALSE(platform::DirectoryLiesWithin(dir / "missing", root.Id(), &within).ok());
}

}  // namespace
