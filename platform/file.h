// An open file: reading for examination, and creating files for writing.
//
// Conventions: every fallible function returns a suite::Status. Success is
// Status::Ok() with the out-parameters filled; a failure carries the errno in
// systemError() (never 0 for a system failure) and a context naming the
// operation and the path ("open /x/y", "write /x/y"), and leaves the
// out-parameters unspecified unless stated. Opens are fault points kOpen,
// reads kRead, writes, truncations, syncs, renames and directory creation
// kWrite (see fault_injection.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/status.h"
#include "platform/file_info.h"

namespace platform {

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens read-only without changing the evidence: O_NOATIME where the
  // caller may use it (the file's owner), and O_NONBLOCK so that opening a
  // FIFO never waits for a writer.
  static suite::Status OpenForReading(const std::string& path, File* out);
  // Opens an existing file for reading and writing. A final link is not
  // followed (ELOOP) and a FIFO or device is opened without waiting; callers
  // that need a regular file check Info().
  static suite::Status OpenForUpdate(const std::string& path, File* out);
  // Creates or truncates a file for writing (mode 0644).
  static suite::Status Create(const std::string& path, File* out);
  // Opens or creates a file for reading and writing without truncating it;
  // like OpenForUpdate, never through a final link and never waiting.
  static suite::Status OpenOrCreate(const std::string& path, File* out);

  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  // The path the file was opened by, for messages.
  const std::string& Path() const { return path_; }

  // Reads up to `length` bytes at the current position, retrying after
  // signals. `*got` is the bytes read (0 at the end of the file).
  suite::Status Read(void* buffer, size_t length, size_t* got);
  // Reads at an absolute offset; as Read.
  suite::Status ReadAt(uint64_t offset, void* buffer, size_t length, size_t* got);
  // Reads until `length` bytes are in or the file ends; `*got` is the bytes
  // read (below `length` only at the end of the file, or those read before a
  // failure).
  suite::Status ReadFully(void* buffer, size_t length, size_t* got);
  suite::Status ReadFullyAt(uint64_t offset, void* buffer, size_t length, size_t* got);
  // Writes all bytes.
  suite::Status Write(const void* data, size_t length);
  suite::Status WriteAt(uint64_t offset, const void* data, size_t length);
  suite::Status Seek(uint64_t offset);
  suite::Status Truncate(uint64_t length);
  suite::Status Sync();
  suite::Status Info(FileInfo* out) const;
  void Close();

 private:
  File(int fd, const std::string& path) : fd_(fd), path_(path) {}
  suite::Status Failure(int error, const char* operation) const;

  int fd_ = -1;
  std::string path_;
};

suite::Status RemoveFile(const std::string& path);
// Copies a file's bytes to `to` (created or truncated).
suite::Status CopyFile(const std::string& from, const std::string& to);
// Renames, replacing `to`.
suite::Status RenameFile(const std::string& from, const std::string& to);
// Creates a directory (mode 0755); EEXIST is a failure too.
suite::Status MakeDirectory(const std::string& path);
suite::Status RemoveDirectory(const std::string& path);
// Creates a new directory (mode 0700) named `pattern` with its trailing
// "XXXXXX" replaced so that the name is unique; `*out` is that name.
suite::Status MakeUniqueDirectory(const std::string& pattern, std::string* out);
// Whether this process may write into `path`: Ok, or the refusal's errno.
suite::Status CheckWritable(const std::string& path);
// Changes the process's current directory.
suite::Status ChangeDirectory(const std::string& path);
// The process's current directory; on failure `*out` is "".
suite::Status CurrentDirectory(std::string* out);
// $TMPDIR, else /tmp. Cannot fail.
std::string TempDirectory();

}  // namespace platform
