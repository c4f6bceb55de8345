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
  ASSERT_TRUE(File::Create(dir / "f", &file).ok());
  ScopedFault fault(FaultPoint::kWrite, 3, ENOSPC);
  EXPECT_TRUE(file.Write("a", 1).ok());
  EXPECT_TRUE(file.Write("b", 1).ok());
  EXPECT_EQ(file.Write("c", 1).systemError(), ENOSPC);
  EXPECT_TRUE(file.Write("d", 1).ok());
  EXPECT_EQ(platform::FaultCalls(FaultPoint::kWrite), 4u);
}

TEST(FaultInjectionTest, StickyFaultKeepsFailingUntilCleared) {
  testing_support::TempDir dir("fault");
  {
    ScopedFault fault(FaultPoint::kOpen, 2, EMFILE, /*sticky=*/true);
    File a, b, c;
    EXPECT_TRUE(File::Create(dir / "a", &a).ok());
    EXPECT_EQ(File::Create(dir / "b", &b).systemError(), EMFILE);
    EXPECT_EQ(File::Create(dir / "c", &c).systemError(), EMFILE);
  }
  File d;
  EXPECT_TRUE(File::Create(dir / "d", &d).ok());
}

TEST(FaultInjectionTest, ReadsAndMapsFail) {
  testing_support::TempDir dir("fault");
  File file;
  ASSERT_TRUE(File::Create(dir / "f", &file).ok());
  ASSERT_TRUE(file.Write("abcd", 4).ok());
  file.Close();
  ASSERT_TRUE(File::OpenForReading(dir / "f", &file).ok());
  char buffer[4];
  {
    ScopedFault fault(FaultPoint::kRead, 1, EIO);
    size_t got = 0;
    EXPECT_EQ(file.ReadAt(0, buffer, 4, &got).systemError(), EIO);
    EXPECT_TRUE(file.ReadAt(0, buffer, 4, &got).ok());
    EXPECT_EQ(got, 4u);
  }
  platform::MappedFile map;
  ScopedFault fault(FaultPoint::kMap, 1, ENOMEM);
  EXPECT_EQ(platform::MappedFile::Map(dir / "f", platform::MappedFile::Mode::kReadOnly, &map).systemError(), ENOMEM);
  EXPECT_TRUE(platform::MappedFile::Map(dir / "f", platform::MappedFile::Mode::kReadOnly, &map).ok());
}

}  // namespace
