// A file mapped into memory, read-only or shared read-write; unmapped on
// destruction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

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
  // Only a regular file is mapped (ENODEV, EISDIR otherwise); a final link is
  // not followed (ELOOP) and opening never waits on a FIFO. kReadWrite with `minimumSize` above the file's size grows the file first.
  // Returns 0 or errno.
  static int Map(const std::string& path, Mode mode, MappedFile* out, uint64_t minimumSize = 0);
  // Maps an open descriptor's first `length` bytes. Returns 0 or errno.
  static int MapDescriptor(int fd, uint64_t length, Mode mode, MappedFile* out);

  std::span<const std::byte> Bytes() const { return {static_cast<const std::byte*>(data_), size_}; }
  std::span<std::byte> WritableBytes() { return {static_cast<std::byte*>(data_), writable_ ? size_ : 0}; }
  const unsigned char* Data() const { return static_cast<const unsigned char*>(data_); }
  unsigned char* MutableData() { return writable_ ? static_cast<unsigned char*>(data_) : nullptr; }
  size_t Size() const { return size_; }
  // Writes dirty pages back to the file. Returns 0 or errno.
  int Flush();
  void Unmap();

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
  bool writable_ = false;
};

}  // namespace platform
