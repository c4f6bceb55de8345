// A bounds-checked cursor over bytes that came from outside (files, stores,
// index files). Every read checks the bytes remaining first; a failed read
// returns false, leaves the output untouched and sets a sticky error flag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "common/byte_order.h"

namespace common {

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const unsigned char* data, size_t size) : data_(data), size_(size) {}
  explicit ByteReader(std::span<const std::byte> bytes)
      : data_(reinterpret_cast<const unsigned char*>(bytes.data())), size_(bytes.size()) {}

  size_t Size() const { return size_; }
  size_t Position() const { return pos_; }
  size_t Remaining() const { return size_ - pos_; }
  bool Failed() const { return failed_; }
  const unsigned char* Data() const { return data_; }

  // True when [offset, offset + length) lies inside the data. Subtraction
  // form: both values may come from the file and the sum could wrap.
  bool Contains(uint64_t offset, uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }

  [[nodiscard]] bool Seek(uint64_t offset) {
    if (offset > size_) return Fail();
    pos_ = static_cast<size_t>(offset);
    return true;
  }
  [[nodiscard]] bool Skip(uint64_t length) {
    if (length > Remaining()) return Fail();
    pos_ += static_cast<size_t>(length);
    return true;
  }
  [[nodiscard]] bool ReadU8(uint8_t* out) {
    if (Remaining() < 1) return Fail();
    *out = data_[pos_++];
    return true;
  }
  [[nodiscard]] bool ReadU16Le(uint16_t* out) { return Read(out, 2, LoadU16Le); }
  [[nodiscard]] bool ReadU32Le(uint32_t* out) { return Read(out, 4, LoadU32Le); }
  [[nodiscard]] bool ReadU64Le(uint64_t* out) { return Read(out, 8, LoadU64Le); }
  [[nodiscard]] bool ReadU16Be(uint16_t* out) { return Read(out, 2, LoadU16Be); }
  [[nodiscard]] bool ReadU32Be(uint32_t* out) { return Read(out, 4, LoadU32Be); }
  [[nodiscard]] bool ReadBytes(void* out, size_t length) {
    if (length > Remaining()) return Fail();
    if (length) std::memcpy(out, data_ + pos_, length);
    pos_ += length;
    return true;
  }
  // A view of the next `length` bytes without copying; advances past them.
  [[nodiscard]] bool ReadSpan(size_t length, const unsigned char** out) {
    if (length > Remaining()) return Fail();
    *out = data_ + pos_;
    pos_ += length;
    return true;
  }
  // A reader over [offset, offset + length) of this one's data.
  [[nodiscard]] bool SubReader(uint64_t offset, uint64_t length, ByteReader* out) const {
    if (!Contains(offset, length)) return false;
    *out = ByteReader(data_ + offset, static_cast<size_t>(length));
    return true;
  }

  // Reads at an absolute offset without moving the cursor.
  [[nodiscard]] bool PeekU8At(uint64_t offset, uint8_t* out) const {
    if (!Contains(offset, 1)) return false;
    *out = data_[offset];
    return true;
  }
  [[nodiscard]] bool PeekU16LeAt(uint64_t offset, uint16_t* out) const { return PeekAt(offset, 2, out, LoadU16Le); }
  [[nodiscard]] bool PeekU32LeAt(uint64_t offset, uint32_t* out) const { return PeekAt(offset, 4, out, LoadU32Le); }
  [[nodiscard]] bool PeekU64LeAt(uint64_t offset, uint64_t* out) const { return PeekAt(offset, 8, out, LoadU64Le); }

 private:
  bool Fail() {
    failed_ = true;
    return false;
  }
  template <typename T, typename Load>
  bool Read(T* out, size_t width, Load load) {
    if (Remaining() < width) return Fail();
    *out = load(data_ + pos_);
    pos_ += width;
    return true;
  }
  template <typename T, typename Load>
  bool PeekAt(uint64_t offset, size_t width, T* out, Load load) const {
    if (!Contains(offset, width)) return false;
    *out = load(data_ + offset);
    return true;
  }

  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace common
