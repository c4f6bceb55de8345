/*
 * Tests the platform layer's file, directory, time, library-loading and mapping calls against real
 * files made in temporary directories. Each test builds its own fixture with the test helpers and
 * checks the returned suite::Status: its code, the errno kept as systemError, and the context text
 * that names the operation and the path. FileTime values are compared with each other and, after
 * conversion, with Unix milliseconds, so the later tests rely on the conversions checked first.
 * Tests that need files each make their own TempDir, so no test shares state with another.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/dynamic_library.h"
#include "platform/error_text.h"
#include "platform/file.h"
#include "platform/file_info.h"
#include "platform/file_time.h"
#include "platform/mapped_file.h"
#include "platform/mapped_read.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

TEST(FileTime, ConversionsAroundTheEpoch) {
  EXPECT_EQ(platform::FileTimeFromUnix(0, 0), platform::kUnixEpochAsFileTime);
  EXPECT_EQ(platform::FileTimeToUnixMillis(platform::kUnixEpochAsFileTime), 0);
  EXPECT_EQ(platform::FileTimeToUnixMillis(platform::kUnixEpochAsFileTime - 1), -1);
  // 1234567890 s and 987654321 ns come out as 1234567890987 ms; the part below a millisecond is
  // dropped.
  EXPECT_EQ(platform::FileTimeToUnixMillis(platform::FileTimeFromUnix(1234567890, 987654321)),
            1234567890987LL);
  // FileTime 0 is far earlier than the epoch, yet it also gives -1. Every time tested before the
  // epoch (one tick before, 0, and 1960 below) converts to -1 rather than to a negative count.
  EXPECT_EQ(platform::FileTimeToUnixMillis(0), -1);
}

TEST(FileInfo, ReportsTimesIncludingBefore1970) {
  TempDir dir;
  const std::string path = dir.path() + "/old.txt";
  WriteFile(path, "hello");
  // 1960-01-01 00:00:00 UTC for access and 2001-09-09 01:46:40.5 for write.
  struct timespec times[2] = {{-315619200, 0}, {1000000000, 500000000}};
  // times[0] is the access time and times[1] the write time; the negative seconds put the access
  // time before 1970.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

  platform::FileInfo info;
  ASSERT_TRUE(platform::GetFileInfo(path, &info).ok());
  EXPECT_EQ(info.kind, platform::FileKind::kRegular);
  EXPECT_EQ(info.sizeBytes, 5u);
  // The 1960 access time keeps its exact value as a FileTime below the epoch, even though its
  // millisecond form collapses to -1.
  EXPECT_EQ(info.lastAccessTime, platform::FileTimeFromUnix(-315619200, 0));
  EXPECT_LT(info.lastAccessTime, platform::kUnixEpochAsFileTime);
  EXPECT_EQ(platform::FileTimeToUnixMillis(info.lastAccessTime), -1);
  // 1000000000 s plus 500000000 ns is 1000000000500 ms.
  EXPECT_EQ(platform::FileTimeToUnixMillis(info.lastWriteTime), 1000000000500LL);
  // The creation time is the birth or status-change time: recent.
  EXPECT_GT(platform::FileTimeToUnixMillis(info.creationTime), 1600000000000LL);
}

TEST(FileInfo, SparseFileOver4GiB) {
  TempDir dir;
  const std::string path = dir.path() + "/sparse.bin";
  // (5 << 30) + 3 is 5368709123 bytes, above 2^32, so a size or offset cut to 32 bits would not
  // equal it.
  const uint64_t size = (5ULL << 30) + 3;
  {
    // The inner scope closes this handle before the size is read back by path.
    platform::File f;
    ASSERT_TRUE(platform::File::Create(path, &f).ok());
    // One byte written at the last offset makes the file `size` bytes long. The bytes before it
    // are never written, so on filesystems with holes it takes little space.
    ASSERT_TRUE(f.WriteAt(size - 1, "x", 1).ok());
  }
  platform::FileInfo info;
  ASSERT_TRUE(platform::GetFileInfo(path, &info).ok());
  EXPECT_EQ(info.sizeBytes, size);
  platform::File f;
  ASSERT_TRUE(platform::File::OpenForReading(path, &f).ok());
  char c = 0;
  size_t got = 0;
  ASSERT_TRUE(f.ReadAt(size - 1, &c, 1, &got).ok());
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(c, 'x');
  platform::FileInfo viaHandle;
  ASSERT_TRUE(f.Info(&viaHandle).ok());
  EXPECT_EQ(viaHandle.sizeBytes, size);
}

TEST(FileInfo, MissingFileGivesErrnoAndSystemText) {
  platform::FileInfo info;
  // The mapped code kNotFound and the raw ENOENT are both kept, and the context joins the
  // operation with the path.
  const suite::Status stat = platform::GetFileInfo("/nonexistent/definitely/not", &info);
  EXPECT_EQ(stat.code(), suite::StatusCode::kNotFound);
  EXPECT_EQ(stat.systemError(), ENOENT);
  EXPECT_EQ(stat.context(), "stat /nonexistent/definitely/not");
  // The expected text includes the trailing newline that ErrorText returns.
  EXPECT_EQ(platform::ErrorText(ENOENT), "No such file or directory\n");
  platform::File f;
  const suite::Status open = platform::File::OpenForReading("/nonexistent/x", &f);
  EXPECT_EQ(open.systemError(), ENOENT);
  EXPECT_EQ(open.context(), "open /nonexistent/x");
  EXPECT_FALSE(f.IsOpen());
}

TEST(File, OpeningAFifoDoesNotBlockAndReadsNothing) {
  TempDir dir;
  const std::string path = dir.path() + "/fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  platform::File f;
  // A plain read-only open of a FIFO with no writer would block, so this call has to come back at
  // once.
  ASSERT_TRUE(platform::File::OpenForReading(path, &f).ok());
  platform::FileInfo info;
  ASSERT_TRUE(f.Info(&info).ok());
  EXPECT_EQ(info.kind, platform::FileKind::kFifo);
  char buf[8];
  size_t got = 1;
  const suite::Status read = f.Read(buf, sizeof buf, &got);  // no writer: end of file or EAGAIN, never a wait
  EXPECT_TRUE(read.ok() ? got == 0 : read.systemError() == EAGAIN) << read.ToString();
}

TEST(File, ReadingKeepsTheAccessTimeOfOwnFiles) {
  TempDir dir;
  const std::string path = dir.path() + "/evidence.txt";
  WriteFile(path, std::string(5000, 'e'));
  // Both times are first set to 1000000000 s, so any access-time update made by the read would
  // show as a different value.
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  platform::FileInfo before;
  ASSERT_TRUE(platform::GetFileInfo(path, &before).ok());
  {
    platform::File f;
    ASSERT_TRUE(platform::File::OpenForReading(path, &f).ok());
    char buf[8192];
    size_t got = 0;
    // The 8192-byte buffer is larger than the file, so ReadFully stops at end of file and reports
    // all 5000 bytes.
    EXPECT_TRUE(f.ReadFully(buf, sizeof buf, &got).ok());
    EXPECT_EQ(got, 5000u);
  }
  platform::FileInfo after;
  ASSERT_TRUE(platform::GetFileInfo(path, &after).ok());
  EXPECT_EQ(before.lastAccessTime, after.lastAccessTime);
}

TEST(Directory, EnumeratesEveryEntryWithItsKind) {
  TempDir dir;
  WriteFile(dir.path() + "/a.txt", "a");
  WriteFile(dir.path() + "/.hidden", "h");
  ASSERT_TRUE(platform::MakeDirectory(dir.path() + "/sub").ok());
  ASSERT_EQ(symlink("sub", (dir.path() + "/link").c_str()), 0);
  ASSERT_EQ(mkfifo((dir.path() + "/pipe").c_str(), 0600), 0);

  platform::DirectoryReader reader;
  ASSERT_TRUE(platform::DirectoryReader::Open(dir.path(), &reader).ok());
  std::set<std::string> seen;
  platform::DirectoryEntry e;
  suite::Status next;
  // Next returns ok for each entry; the first non-ok status ends the loop and stays in `next` for
  // the checks below.
  while ((next = reader.Next(&e)).ok()) {
    seen.insert(e.name);
    if (e.name == "a.txt" || e.name == ".hidden") {
      EXPECT_EQ(e.kind, platform::FileKind::kRegular);
    }
    if (e.name == "sub") {
      EXPECT_EQ(e.kind, platform::FileKind::kDirectory);
    }
    if (e.name == "link") {
      // The link to sub is reported as a symlink, not as the directory it points to.
      EXPECT_EQ(e.kind, platform::FileKind::kSymlink);
    }
    if (e.name == "pipe") {
      EXPECT_EQ(e.kind, platform::FileKind::kFifo);
    }
  }
  // The end comes as kEndOfData with systemError 0, which tells it apart from a failed read that
  // carries an errno.
  EXPECT_EQ(next.code(), suite::StatusCode::kEndOfData);
  EXPECT_EQ(next.systemError(), 0);
  EXPECT_TRUE(reader.Next(&e).Is(suite::StatusCode::kEndOfData));  // and stays at the end
  // "." and ".." are listed too, and so is the hidden name.
  EXPECT_EQ(seen, (std::set<std::string>{".", "..", "a.txt", ".hidden", "sub", "link", "pipe"}));

  platform::DirectoryReader missing;
  EXPECT_EQ(platform::DirectoryReader::Open(dir.path() + "/nope", &missing).systemError(), ENOENT);
  EXPECT_EQ(missing.Next(&e).systemError(), EBADF);  // never opened
  // '*' takes "a", then ".txt" must match the rest exactly, so "a.txx" fails on its last letter.
  EXPECT_TRUE(platform::WildcardMatch("*.txt", "a.txt"));
  EXPECT_FALSE(platform::WildcardMatch("*.txt", "a.txx"));
}

TEST(DynamicLibrary, LoadsByNameAndLooksUpExports) {
  platform::DynamicLibrary lib;
  const suite::Status loaded = lib.Load("libm.so.6");
  ASSERT_TRUE(loaded.ok()) << loaded.ToString();
  // The export is looked up by name and cast to its C signature; cos(0.0) is exactly 1.
  auto* cosine = reinterpret_cast<double (*)(double)>(lib.Symbol("cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(lib.Symbol("no_such_export_here"), nullptr);
  lib.Release();
  EXPECT_FALSE(lib.IsLoaded());

  platform::DynamicLibrary missing;
  const suite::Status failed = missing.Load("./no/such/library.so");
  EXPECT_FALSE(failed.ok());
  EXPECT_FALSE(missing.IsLoaded());
  // The loader's own message, which names the path.
  EXPECT_NE(failed.context().find("./no/such/library.so"), std::string::npos) << failed.context();
  EXPECT_FALSE(platform::ProgramDirectory().empty());
}

TEST(MappedFile, ReadOnlyAndReadWriteMappings) {
  TempDir dir;
  const std::string path = dir.path() + "/map.bin";
  WriteFile(path, "abcdef");
  {
    platform::MappedFile m;
    // Size reports 4096, the requested mapping size, not the file's 6 bytes.
    ASSERT_TRUE(platform::MappedFile::Map(path, platform::MappedFile::Mode::kReadWrite, &m, 4096).ok());
    ASSERT_EQ(m.Size(), 4096u);
    m.MutableData()[0] = 'X';
    // Flush runs before the mapping goes out of scope, so the 'X' is in the file when it is mapped
    // read-only again.
    ASSERT_TRUE(m.Flush().ok());
  }
  platform::MappedFile ro;
  ASSERT_TRUE(platform::MappedFile::Map(path, platform::MappedFile::Mode::kReadOnly, &ro).ok());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ro.Data()), 6), "Xbcdef");
  // A read-only mapping gives no writable pointer.
  EXPECT_EQ(ro.MutableData(), nullptr);

  const std::string empty = dir.path() + "/empty";
  WriteFile(empty, "");
  platform::MappedFile e;
  ASSERT_TRUE(platform::MappedFile::Map(empty, platform::MappedFile::Mode::kReadOnly, &e).ok());
  EXPECT_EQ(e.Size(), 0u);
}

TEST(MappedFile, MapForReadingChecksSizeAndKind) {
  TempDir dir;
  const std::string path = dir.path() + "/data.bin";
  WriteFile(path, "abcdef");
  platform::MappedFile m;
  // The two numbers are the bytes to map and the minimum file size: 4 bytes are mapped from a file
  // that must hold at least 6, giving "abcd". Passing 0 and 0 maps the whole 6 bytes.
  ASSERT_TRUE(platform::MapForReading(path, 4, 6, &m).ok());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.Data()), m.Size()), "abcd");
  ASSERT_TRUE(platform::MapForReading(path, 0, 0, &m).ok());
  EXPECT_EQ(m.Size(), 6u);

  // 7 exceeds the file's 6 bytes, so this fails as kTooShort with systemError 0: the layer makes
  // this check itself, and no system call fails.
  const suite::Status shortFile = platform::MapForReading(path, 0, 7, &m);
  EXPECT_EQ(shortFile.code(), suite::StatusCode::kTooShort);
  EXPECT_EQ(shortFile.systemError(), 0);
  EXPECT_EQ(shortFile.context(), "map " + path);
  // A directory is refused as kWrongKind, yet the status still carries EISDIR.
  const suite::Status directory = platform::MapForReading(dir.path(), 0, 0, &m);
  EXPECT_EQ(directory.code(), suite::StatusCode::kWrongKind);
  EXPECT_EQ(directory.systemError(), EISDIR);
  EXPECT_EQ(platform::MapForReading(dir.path() + "/none", 0, 0, &m).systemError(), ENOENT);
}

TEST(Clock, CurrentTimesAgree) {
  const int64_t millis = platform::CurrentUnixMillis();
  const int64_t fileTime = platform::CurrentFileTime();
  // The two clocks are read one after the other, so up to 1000 ms of difference is allowed.
  EXPECT_NEAR(static_cast<double>(platform::FileTimeToUnixMillis(fileTime)), static_cast<double>(millis), 1000.0);
  // The 1700000000000 ms floor rejects a clock that returns seconds or zero.
  EXPECT_GT(millis, 1700000000000LL);
}

}  // namespace
