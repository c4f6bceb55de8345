#include "file_source.h"

#include <cstring>


namespace calib {

int FileSource::Open(const std::string& path) {
  int error = platform::File::OpenForReading(path, &file_).systemError();
  if (error) return error;
  platform::FileInfo info;
  error = file_.Info(&info).systemError();
  if (error) return error;
  size_ = info.sizeBytes;
  return 0;
}

int FileSource::Seek(int64_t offset, int origin) {
  int64_t base = 0;
  if (origin == 1) base = static_cast<int64_t>(position_);
  else if (origin == 2) base = static_cast<int64_t>(size_);
  else if (origin != 0) return -1;
  if (offset < 0 && -offset > base) return -1;
  position_ = static_cast<uint64_t>(base + offset);
  return 0;
}

int FileSource::Seek64(uint64_t offset) {
  position_ = offset;
  return 0;
}

size_t FileSource::Read(void* buffer, size_t itemSize, size_t itemCount) {
  if (itemSize == 0 || itemCount == 0) return 0;
  if (itemCount > SIZE_MAX / itemSize) return 0;
  const uint64_t wanted = uint64_t{itemSize} * itemCount;
  const uint64_t available = position_ < size_ ? size_ - position_ : 0;
  uint64_t length = wanted < available ? wanted : available;
  length -= length % itemSize;  // whole items only
  if (length == 0) return 0;
  if (!ReadThroughWindow(position_, buffer, length)) {
    size_t got = 0;
    if (!file_.ReadFullyAt(position_, buffer, length, &got).ok() || got == 0) return 0;
    length = uint64_t{got} - uint64_t{got} % itemSize;
  }
  position_ += length;
  return length / itemSize;
}

bool FileSource::ReadThroughWindow(uint64_t offset, void* buffer, uint64_t length) {
  if (length > kWindowBytes / 2) return false;  // large reads go straight to the file
  const bool inside = offset >= windowStart_ && offset - windowStart_ <= windowLength_ &&
                      length <= windowLength_ - (offset - windowStart_);
  if (!inside) {
    window_.resize(kWindowBytes);
    windowStart_ = offset - offset % kWindowAlign;
    size_t got = 0;
    windowLength_ = file_.ReadFullyAt(windowStart_, window_.data(), kWindowBytes, &got).ok() ? got : 0;
    if (offset - windowStart_ > windowLength_ || length > windowLength_ - (offset - windowStart_)) return false;
  }
  std::memcpy(buffer, window_.data() + (offset - windowStart_), length);
  return true;
}

}  // namespace calib
