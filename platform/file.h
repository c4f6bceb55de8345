// An open file: reading for examination, and creating files for writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
  // FIFO never waits for a writer. Returns 0 or errno.
  static int OpenForReading(const std::string& path, File* out);
  // Opens an existing file for reading and writing. A final link is not
  // followed (ELOOP) and a FIFO or device is opened without waiting; callers
  // that need a regular file check Info(). Returns 0 or errno.
  static int OpenForUpdate(const std::string& path, File* out);
  // Creates or truncates a file for writing (mode 0644). Returns 0 or errno.
  static int Create(const std::string& path, File* out);
  // Opens or creates a file for reading and writing without truncating it;
  // like OpenForUpdate, never through a final link and never waiting.
  static int OpenOrCreate(const std::string& path, File* out);

  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }

  // Reads up to `length` bytes at the current position, retrying after
  // signals. Returns the bytes read (0 at the end) or -1 with errno set.
  long long Read(void* buffer, size_t length);
  // Reads at an absolute offset; the same return values as Read.
  long long ReadAt(uint64_t offset, void* buffer, size_t length);
  // Reads until `length` bytes are in or the file ends. Returns bytes read or -1.
  long long ReadFully(void* buffer, size_t length);
  long long ReadFullyAt(uint64_t offset, void* buffer, size_t length);
  // Writes all bytes. Returns 0 or errno.
  int Write(const void* data, size_t length);
  int WriteAt(uint64_t offset, const void* data, size_t length);
  // Returns 0 or errno.
  int Seek(uint64_t offset);
  int Truncate(uint64_t length);
  int Sync();
  int Info(FileInfo* out) const;
  void Close();

 private:
  explicit File(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Removes a file. Returns 0 or errno.
int RemoveFile(const std::string& path);
// Copies a file's bytes to `to` (created or truncated). Returns 0 or errno.
int CopyFile(const std::string& from, const std::string& to);
// Renames, replacing `to`. Returns 0 or errno.
int RenameFile(const std::string& from, const std::string& to);
// Creates a directory (mode 0755). Returns 0 or errno (EEXIST included).
int MakeDirectory(const std::string& path);
int RemoveDirectory(const std::string& path);
// Changes the process's current directory. Returns 0 or errno.
int ChangeDirectory(const std::string& path);
std::string CurrentDirectory();
// $TMPDIR, else /tmp.
std::string TempDirectory();

}  // namespace platform
