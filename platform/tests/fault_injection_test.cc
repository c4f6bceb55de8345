#include "platform/fault_injection.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/file.h"
#include "platform/mapped_file.h"
#include "testing/temp_dir.h"

namespace {

using platform::FaultPoint;
using platform::File;
using platform::ScopedFault;

TEST(FaultInjectionTest, FailsExactlyTheNthWrite) {
  testing_support::TempDir dir("fault");
  File file;
  ASSERT_EQ(File::Create(dir / "f", &file), 0);
  ScopedFault fault(FaultPoint::kWrite, 3, ENOSPC);
  EXPECT_EQ(file.Write("a", 1), 0);
  EXPECT_EQ(file.Write("b", 1), 0);
  EXPECT_EQ(file.Write("c", 1), ENOSPC);
  EXPECT_EQ(file.Write("d", 1), 0);
  EXPECT_EQ(platform::FaultCalls(FaultPoint::kWrite), 4u);
}

TEST(FaultInjectionTest, StickyFaultKeepsFailingUntilCleared) {
  testing_support::TempDir dir("fault");
  {
    ScopedFault fault(FaultPoint::kOpen, 2, EMFILE, /*sticky=*/true);
    File a, b, c;
    EXPECT_EQ(File::Create(dir / "a", &a), 0);
    EXPECT_EQ(File::Create(dir / "b", &b), EMFILE);
    EXPECT_EQ(File::Create(dir / "c", &c), EMFILE);
  }
  File d;
  EXPECT_EQ(File::Create(dir / "d", &d), 0);
}

TEST(FaultInjectionTest, ReadsAndMapsFail) {
  testing_support::TempDir dir("fault");
  File file;
  ASSERT_EQ(File::Create(dir / "f", &file), 0);
  ASSERT_EQ(file.Write("abcd", 4), 0);
  file.Close();
  ASSERT_EQ(File::OpenForReading(dir / "f", &file), 0);
  char buffer[4];
  {
    ScopedFault fault(FaultPoint::kRead, 1, EIO);
    EXPECT_EQ(file.ReadAt(0, buffer, 4), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(file.ReadAt(0, buffer, 4), 4);
  }
  platform::MappedFile map;
  ScopedFault fault(FaultPoint::kMap, 1, ENOMEM);
  EXPECT_EQ(platform::MappedFile::Map(dir / "f", platform::MappedFile::Mode::kReadOnly, &map), ENOMEM);
  EXPECT_EQ(platform::MappedFile::Map(dir / "f", platform::MappedFile::Mode::kReadOnly, &map), 0);
}

}  // namespace
