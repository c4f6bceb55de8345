// The driver's only ways to the outside: memory and file access through the
// host's callbacks in the control structure. Nothing here allocates or reads
// on its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/byte_reader.h"
#include "kestro_driver.h"
#include "status.h"

namespace kestro {

// A buffer taken from the host's allocator and given back when it goes out
// of scope (RAII keeps every early return leak-free).
class HostBuffer {
 public:
  explicit HostBuffer(const CtlStruct* ctl) : ctl_(ctl) {}
  ~HostBuffer() { Release(); }
  HostBuffer(const HostBuffer&) = delete;
  HostBuffer& operator=(const HostBuffer&) = delete;
  HostBuffer(HostBuffer&& other) noexcept : ctl_(other.ctl_), data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }

  // Replaces the contents with `size` uninitialised bytes; out of memory on failure.
  [[nodiscard]] Status Allocate(size_t size);
  // Grows or shrinks, keeping the contents; out of memory on failure (contents kept).
  [[nodiscard]] Status Resize(size_t size);
  void Release();

  uint8_t* Data() { return data_; }
  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }
  bool Empty() const { return data_ == nullptr; }
  // A checked reader over the contents (bytes from the file).
  common::ByteReader Reader() const { return common::ByteReader(data_, size_); }

 private:
  const CtlStruct* ctl_;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// Seeks with the 64-bit seek and reads `size` bytes. Seek failure: an I/O
// error; a short read gives `shortRead` (too short for the header and index
// pages, an I/O error for blocks).
[[nodiscard]] Status ReadAt(const CtlStruct* ctl, uint64_t offset, void* buffer, size_t size, StatusCode shortRead);

inline void HostMove(const CtlStruct* ctl, void* destination, const void* source, size_t count) {
  if (count) ctl->move(destination, source, count);
}

}  // namespace kestro
