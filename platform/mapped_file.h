// A file mapped into memory, read-only or shared read-write; unmapped on
// destruction.
//
// Conventions: Status::Ok() on success; else the errno in systemError() and
// a context naming the operation and the path ("map /x/y"; "map" alone for a
// descriptor), with `*out` left unmapped. Opening is fault point kOpen,
// growing the file and flushing kWrite, mapping kMap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/status.h"

namespace platform {

class MappedFile {
 public:
  enum class Mode { kReadOnly, kReadWrite };

  MappedFile() = default;
  ~MappedFile();
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps the whole file. An empty file maps to an empty span (no mapping).
  // Only a regular file is mapped (EISDIR, ENODEV otherwise); a final link is
  // not followed (ELOOP) and opening never waits on a FIFO.
  // kReadWrite with `minimumSize` above the file's size grows the file first.
  static suite::Status Map(const std::string& path, Mode mode, MappedFile* out, uint64_t minimumSize = 0);
  // Maps an open descriptor's first `length` bytes. A length beyond the
  // address space fails with EFBIG.
  static suite::Status MapDescriptor(int fd, uint64_t length, Mode mode, MappedFile* out);

  std::span<const std::byte> Bytes() const { return {static_cast<const std::byte*>(data_), size_}; }
  std::span<std::byte> WritableBytes() { return {static_cast<std::byte*>(data_), writable_ ? size_ : 0}; }
  const unsigned char* Data() const { return static_cast<const unsigned char*>(data_); }
  unsigned char* MutableData() { return writable_ ? static_cast<unsigned char*>(data_) : nullptr; }
  size_t Size() const { return size_; }
  // Writes dirty pages back to the file (nothing to do for a read-only map).
  suite::Status Flush();
  void Unmap();

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
  bool writable_ = false;
};

}  // namespace platform
