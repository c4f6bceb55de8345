// A file written into a directory that may be hostile, such as the index
// a walk writes into the tree it examines. It is created by its name
// relative to the directory's descriptor and never written through
// whatever someone planted under that name: only a new file, or an
// existing plain regular file with exactly one link, is ever opened for
// writing. A symbolic link (to any file at all), a FIFO (which would block
// the writer), a device, a directory, or a hard link to another file (which
// writing would truncate) is left alone.
#pragma once

#include <cstddef>
#include <string>

#include "common/status.h"
#include "platform/directory_handle.h"

namespace platform {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates `name` in `dir` (mode 0644 before the umask), or truncates the
  // plain regular file with one link found there. kWrongKind, touching
  // nothing, when anything else is there.
  static suite::Status CreateIn(const DirectoryHandle& dir, const std::string& name, OutputFile* out);

  bool IsOpen() const { return fd_ >= 0; }
  const NodeId& Id() const { return id_; }
  // Writes all bytes at the current position.
  suite::Status Write(const void* data, size_t length);
  // Removes the file from `dir` (the directory it was created in) when
  // its name there still names this file; closes it either way.
  suite::Status RemoveFrom(const DirectoryHandle& dir);
  void Close();

 private:
  int fd_ = -1;
  NodeId id_;
  std::string name_;
};

}  // namespace platform
