// Space reserved before writing through a mapping, files replaced whole, and
// interruption requests turned into a flag.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/durable_write.h"
#include "platform/fault_injection.h"
#include "platform/file.h"
#include "platform/file_space.h"
#include "platform/interrupt.h"
#include "testing/files.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

TEST(FileSpaceTest, GrowsWithBlocksAndKeepsWhatIsThere) {
  testing_support::TempDir dir("space");
  testing_support::WriteFile(dir / "f", "kept");
  platform::File file;
  ASSERT_TRUE(platform::File::OpenForUpdate(dir / "f", &file).ok());
  ASSERT_TRUE(platform::ReserveFileSpace(file, 1 << 20).ok());
  struct stat st {};
  ASSERT_EQ(::stat((dir / "f").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 1 << 20);
  EXPECT_GE(static_cast<long long>(st.st_blocks) * 512, 1 << 20);  // allocated, not a hole
  EXPECT_EQ(testing_support::ReadFile(dir / "f").substr(0, 5), std::string("kept\0", 5));
  // Never shorter.
  ASSERT_TRUE(platform::ReserveFileSpace(file, 10).ok());
  EXPECT_EQ(testing_support::FileSize(dir / "f"), 1u << 20);
}

TEST(FileSpaceTest, FullDiskIsNoSpace) {
  testing_support::TempDir dir("space");
  platform::File file;
  ASSERT_TRUE(platform::File::Create(dir / "f", &file).ok());
  platform::ScopedFault full(platform::FaultPoint::kWrite, 1, ENOSPC);
  suite::Status s = platform::ReserveFileSpace(file, 4096);
  EXPECT_TRUE(s.Is(suite::StatusCode::kNoSpace)) << s.ToString();
}

TEST(DurableWriteTest, ReplacesAWholeFileAndRemovesIt) {
  testing_support::TempDir dir("durable");
  testing_support::WriteFile(dir / "marker", "old");
  ASSERT_TRUE(platform::WriteFileAtomically(dir.path(), "marker", "new text").ok());
  EXPECT_EQ(testing_support::ReadFile(dir / "marker"), "new text");
  EXPECT_FALSE(testing_support::Exists(dir / "marker.new"));
  {
    // A failed write leaves the old file and no temporary one.
    platform::ScopedFault fail(platform::FaultPoint::kWrite, 1, ENOSPC);
    EXPECT_FALSE(platform::WriteFileAtomically(dir.path(), "marker", "lost").ok());
  }
  EXPECT_EQ(testing_support::ReadFile(dir / "marker"), "new text");
  EXPECT_FALSE(testing_support::Exists(dir / "marker.new"));
  ASSERT_TRUE(platform::RemoveFileDurably(dir.path(), "marker").ok());
  EXPECT_FALSE(testing_support::Exists(dir / "marker"));
  EXPECT_TRUE(platform::RemoveFileDurably(dir.path(), "marker").ok());  // already gone
  EXPECT_TRUE(platform::SyncFileSystem(dir.path()).ok());
}

TEST(InterruptTest, FirstSignalSetsTheFlagTheSecondEndsTheProcess) {
  for (int signal : {SIGINT, SIGTERM}) {
    int pid = testing_support::StartChild([signal] {
      platform::CatchInterrupts();
      if (platform::InterruptRequested()) return 1;
      std::raise(signal);
      if (!platform::InterruptRequested() || platform::InterruptSignal() != signal) return 2;
      std::raise(signal);  // a user who will not wait
      return 3;
    });
    EXPECT_EQ(testing_support::WaitChild(pid), -signal);
  }
}

}  // namespace
