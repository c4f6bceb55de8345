#include "platform/fault_injection.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/dynamic_library.h"
#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/mapped_file.h"
#include "platform/mapped_read.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "testing/files.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

using platform::FaultPoint;
using platform::File;
using platform::ScopedFault;
using suite::Status;

TEST(FaultInjectionTest, FailsExactlyTheNthWrite) {
  testing_support::TempDir dir("fault");
  File file;
  ASSERT_TRUE(File::Create(dir / "f", &file).ok());
  ScopedFault fault(FaultPoint::kWrite, 3, ENOSPC);
  EXPECT_TRUE(file.Write("a", 1).ok());
  EXPECT_TRUE(file.Write("b", 1).ok());
  const Status third = file.Write("c", 1);
  EXPECT_EQ(third.code(), suite::StatusCode::kNoSpace);
  EXPECT_EQ(third.systemError(), ENOSPC);
  EXPECT_EQ(third.context(), "write " + (dir / "f"));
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
    EXPECT_FALSE(c.IsOpen());
  }
  File d;
  EXPECT_TRUE(File::Create(dir / "d", &d).ok());
}

// Every platform call that opens, reads, writes, maps or locks fails at its
// point with the injected errno, and names what it was doing.
TEST(FaultInjectionTest, EveryOperationFailsAtItsPoint) {
  testing_support::TempDir dir("fault");
  const std::string f = dir / "f";
  testing_support::WriteFile(f, "0123456789");
  File open;
  ASSERT_TRUE(File::OpenForUpdate(f, &open).ok());
  platform::MappedFile writable;
  ASSERT_TRUE(platform::MappedFile::Map(f, platform::MappedFile::Mode::kReadWrite, &writable).ok());
  platform::DirectoryReader listing;
  ASSERT_TRUE(platform::DirectoryReader::Open(dir.path(), &listing).ok());
  const std::string block = "/suite-fault-test-" + std::to_string(platform::CurrentProcessId());
  char buffer[16];
  size_t got = 0;

  struct Case {
    const char* name;
    FaultPoint point;
    std::function<Status()> call;
    std::string context;  // "" when the call names no path
  } cases[] = {
      {"open for reading", FaultPoint::kOpen, [&] { File x; return File::OpenForReading(f, &x); }, "open " + f},
      {"open for update", FaultPoint::kOpen, [&] { File x; return File::OpenForUpdate(f, &x); }, "open " + f},
      {"create", FaultPoint::kOpen, [&] { File x; return File::Create(dir / "new", &x); }, "open " + (dir / "new")},
      {"open or create", FaultPoint::kOpen, [&] { File x; return File::OpenOrCreate(f, &x); }, "open " + f},
      {"read", FaultPoint::kRead, [&] { return open.Read(buffer, 4, &got); }, "read " + f},
      {"read at", FaultPoint::kRead, [&] { return open.ReadAt(2, buffer, 4, &got); }, "read " + f},
      {"read fully", FaultPoint::kRead, [&] { return open.ReadFullyAt(0, buffer, 16, &got); }, "read " + f},
      {"write", FaultPoint::kWrite, [&] { return open.WriteAt(0, "x", 1); }, "write " + f},
      {"truncate", FaultPoint::kWrite, [&] { return open.Truncate(10); }, "truncate " + f},
      {"sync", FaultPoint::kWrite, [&] { return open.Sync(); }, "sync " + f},
      {"rename", FaultPoint::kWrite, [&] { return platform::RenameFile(f, dir / "g"); }, "rename " + f},
      {"make directory", FaultPoint::kWrite, [&] { return platform::MakeDirectory(dir / "d"); },
       "make directory " + (dir / "d")},
      {"copy: open", FaultPoint::kOpen, [&] { return platform::CopyFile(f, dir / "c"); }, "open " + f},
      {"copy: read", FaultPoint::kRead, [&] { return platform::CopyFile(f, dir / "c"); }, "read " + f},
      {"copy: write", FaultPoint::kWrite, [&] { return platform::CopyFile(f, dir / "c"); }, "write " + (dir / "c")},
      {"map: open", FaultPoint::kOpen,
       [&] { platform::MappedFile m; return platform::MappedFile::Map(f, platform::MappedFile::Mode::kReadOnly, &m); },
       "open " + f},
      {"map", FaultPoint::kMap,
       [&] { platform::MappedFile m; return platform::MappedFile::Map(f, platform::MappedFile::Mode::kReadOnly, &m); },
       "map " + f},
      {"map: grow", FaultPoint::kWrite,
       [&] {
         platform::MappedFile m;
         return platform::MappedFile::Map(f, platform::MappedFile::Mode::kReadWrite, &m, 4096);
       },
       "grow " + f},
      {"map a descriptor", FaultPoint::kMap,
       [&] {
         platform::MappedFile m;
         return platform::MappedFile::MapDescriptor(open.Descriptor(), 4, platform::MappedFile::Mode::kReadOnly, &m);
       },
       "map"},
      {"flush a mapping", FaultPoint::kWrite, [&] { return writable.Flush(); }, "flush mapping"},
      {"map for reading: open", FaultPoint::kOpen,
       [&] { platform::MappedFile m; return platform::MapForReading(f, 0, 0, &m); }, "open " + f},
      {"map for reading", FaultPoint::kMap,
       [&] { platform::MappedFile m; return platform::MapForReading(f, 0, 0, &m); }, "map " + f},
      {"open directory", FaultPoint::kOpen,
       [&] { platform::DirectoryReader r; return platform::DirectoryReader::Open(dir.path(), &r); },
       "open directory " + dir.path()},
      {"read directory", FaultPoint::kRead, [&] { platform::DirectoryEntry e; return listing.Next(&e); },
       "read directory " + dir.path()},
      {"lock", FaultPoint::kOpen, [&] { return platform::TryLockExclusive(open); }, "lock " + f},
      {"shared memory: open", FaultPoint::kOpen,
       [&] { platform::SharedMemoryBlock b; bool first; return platform::SharedMemoryBlock::Open(block, 4096, &b, &first); },
       "open shared memory " + block},
      {"shared memory: size", FaultPoint::kWrite,
       [&] { platform::SharedMemoryBlock b; bool first; return platform::SharedMemoryBlock::Open(block, 4096, &b, &first); },
       "size shared memory " + block},
      {"shared memory: map", FaultPoint::kMap,
       [&] { platform::SharedMemoryBlock b; bool first; return platform::SharedMemoryBlock::Open(block, 4096, &b, &first); },
       "map shared memory " + block},
      {"load a library", FaultPoint::kOpen, [&] { platform::DynamicLibrary l; return l.Load("libm.so.6"); },
       "load libm.so.6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      ScopedFault fault(c.point, 1, ENOTRECOVERABLE);
      const Status s = c.call();
      EXPECT_EQ(s.systemError(), ENOTRECOVERABLE) << s.ToString();
      EXPECT_EQ(s.context(), c.context);
      EXPECT_EQ(platform::FaultCalls(c.point), 1u);
    }
    // Unarmed, the same call goes through.
    const Status again = c.call();
    EXPECT_TRUE(again.ok()) << again.ToString();
    (void)platform::SharedMemoryBlock::RemoveIfUnused(block);
    (void)platform::RemoveFile(dir / "d");
    (void)platform::RemoveDirectory(dir / "d");
    (void)platform::RenameFile(dir / "g", f);
    ASSERT_TRUE(open.Truncate(10).ok());
  }
}

// The allocation point works through the replaced global allocator that test
// programs link (testing/failing_allocator.cc).
TEST(FaultInjectionTest, AllocationsFailThroughTheTestAllocator) {
  std::vector<int>* kept = nullptr;
  {
    ScopedFault fault(FaultPoint::kAllocate, 2, ENOMEM);
    kept = new std::vector<int>();  // the 1st allocation goes through
    EXPECT_THROW(kept->resize(1000), std::bad_alloc);
    int* third = new (std::nothrow) int[4];
    EXPECT_NE(third, nullptr);
    delete[] third;
    EXPECT_EQ(platform::FaultCalls(FaultPoint::kAllocate), 3u);
  }
  {
    ScopedFault fault(FaultPoint::kAllocate, 1, ENOMEM);
    EXPECT_EQ(new (std::nothrow) char[64], nullptr);
  }
  kept->resize(1000);
  EXPECT_EQ(kept->size(), 1000u);
  delete kept;
}

// A program started by a test is armed through SUITE_FAULTS: this program
// runs itself with the variable set, and the test below checks it there.
TEST(FaultInjectionTest, ProgramsAreArmedThroughTheEnvironment) {
  const char* self = "/proc/self/exe";
  testing_support::RunOptions options;
  options.environment = {"SUITE_FAULTS=bogus:1:5,write:2:28,open:3:13+"};
  const testing_support::ProgramRun run =
      testing_support::RunProgram(self, {self, "--gtest_filter=FaultEnvironment.*"}, options);
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

TEST(FaultEnvironment, ArmedFromTheVariable) {
  if (!std::getenv("SUITE_FAULTS")) GTEST_SKIP() << "runs inside the test above";
  testing_support::TempDir dir("fault_env");
  File file;
  ASSERT_TRUE(File::Create(dir / "f", &file).ok());
  EXPECT_TRUE(file.Write("a", 1).ok());
  EXPECT_EQ(file.Write("b", 1).systemError(), 28);  // write:2:28
  EXPECT_TRUE(file.Write("c", 1).ok());
  File second, third, fourth;
  EXPECT_TRUE(File::OpenForReading(dir / "f", &second).ok());
  EXPECT_EQ(File::OpenForReading(dir / "f", &third).systemError(), 13);  // open:3:13+, sticky
  EXPECT_EQ(File::OpenForReading(dir / "f", &fourth).systemError(), 13);
}

}  // namespace
