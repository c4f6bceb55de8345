// A file of a directory being walked, opened for reading by its name
// relative to the directory's descriptor. The checks a hostile tree needs
// are made on the open descriptor, never on a name that could be swapped:
// a symbolic link is refused (O_NOFOLLOW), a FIFO or device swapped in never
// blocks the open (O_NONBLOCK), and the kind recorded at the open is the
// kind of what was opened.
#pragma once

#include <cstddef>
#include <string>

#include "common/status.h"
#include "platform/directory_handle.h"
#include "platform/file_info.h"

namespace platform {

class EntryFile {
 public:
  EntryFile() = default;
  ~EntryFile();
  EntryFile(EntryFile&& other) noexcept;
  EntryFile& operator=(EntryFile&& other) noexcept;
  EntryFile(const EntryFile&) = delete;
  EntryFile& operator=(const EntryFile&) = delete;

  // Opens the entry `name` of `dir` read-only, without changing its access
  // time where the caller may ask for that (the file's owner, or root).
  // kWrongKind when the entry is a symbolic link. Any other kind opens:
  // Info() tells which, and only a regular file should be read.
  static suite::Status Open(const DirectoryHandle& dir, const std::string& name, EntryFile* out);

  bool IsOpen() const { return fd_ >= 0; }
  // Kind, times and size of the opened file, read from the descriptor.
  const FileInfo& Info() const { return info_; }
  // Reads up to `length` bytes at the current position; *got is 0 at the end.
  suite::Status Read(void* buffer, size_t length, size_t* got);
  // A path naming exactly this open file, for components that only take a
  // path (they then open the same file, wherever its name now points), or
  // "" where the system offers no such path.
  std::string PathToDescriptor() const;
  void Close();

 private:
  int fd_ = -1;
  FileInfo info_;
};

}  // namespace platform
