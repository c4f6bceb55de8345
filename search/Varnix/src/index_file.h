// One index file used through a memory-mapped view: opened for reading
// (never changed), or for writing, possibly through a working copy (safe
// update) that the segment's commit writes over the file (index_commit.h).
// Only regular files are used, never through a link: an index file that is a
// FIFO, a device or a link fails to open (ENODEV, ELOOP) instead of blocking
// or being written through.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"
#include "platform/mapped_file.h"

namespace varnix {

// Returned when an existing file is shorter than the index says it is.
inline constexpr int kFileTooShort = -1;
// Returned when an existing file is longer than the index allows.
inline constexpr int kFileTooLong = -2;

class IndexFile {
 public:
  IndexFile() = default;
  ~IndexFile() { Abandon(); }
  IndexFile(const IndexFile&) = delete;
  IndexFile& operator=(const IndexFile&) = delete;

  // Maps `mapSize` bytes for reading (0: the whole file). The file must hold
  // at least `requiredSize` bytes, else kFileTooShort, and at most
  // `largestSize`, else kFileTooLong. Returns 0 or errno.
  int OpenForReading(const std::string& path, uint64_t mapSize, uint64_t requiredSize,
                     uint64_t largestSize = UINT64_MAX);
  // Opens for writing and maps `mapSize` bytes (the file grows to that).
  // `create` makes or empties the file; else it must exist with at least
  // `requiredSize` and at most `largestSize` bytes. With a non-empty
  // `workingCopy` the file is first copied there and the copy is mapped.
  // Returns 0 or errno/kFileTooShort/kFileTooLong.
  int OpenForWriting(const std::string& path, uint64_t mapSize, bool create, uint64_t requiredSize,
                     const std::string& workingCopy, uint64_t largestSize = UINT64_MAX);
  // Maps the file again with `newSize` bytes, its disk space reserved first
  // (a full disk is an error here, not a SIGBUS at the first store); on
  // failure the old size is mapped again. Writable files only. Returns 0 or
  // errno.
  int Remap(uint64_t newSize);
  // Goes on with a working copy of a file opened for writing without one:
  // the file is copied to `workingCopy`, and the copy is mapped. Returns 0 or
  // errno (the file stays mapped as it was).
  int StartWorkingCopy(const std::string& workingCopy);
  // Unmaps; the file written (the working copy, if there is one) is cut to
  // `finalSize` bytes (at least 1). The original of a working copy is left
  // to the commit, and flushing to the disk to the segment (one flush of the
  // file system for all files). Returns 0 or errno.
  int Close(uint64_t finalSize);
  // Unmaps and closes without touching the file.
  void Abandon();

  bool IsOpen() const { return open_; }
  bool IsWritable() const { return writable_; }
  // Bytes to change: the file counts as written from now on.
  unsigned char* MutableData() {
    written_ = true;
    return map_.MutableData();
  }
  // Changed since it was opened (MutableData was asked for, or it grew).
  bool Written() const { return written_; }
  const unsigned char* Data() const { return map_.Data(); }
  uint64_t Size() const { return map_.Size(); }
  const std::string& Path() const { return path_; }
  // The working copy in use, or empty; kept after Close until the next open.
  const std::string& WorkingCopy() const { return workingCopy_; }
  // The open descriptor of the file that is mapped.
  platform::File& Handle() { return file_; }

 private:
  std::string path_;
  std::string workingCopy_;
  platform::File file_;
  platform::MappedFile map_;
  bool open_ = false;
  bool writable_ = false;
  bool written_ = false;
};

}  // namespace varnix
