#include "platform/mapped_file.h"

#include "platform/fault_injection.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

MappedFile::~MappedFile() { Unmap(); }

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(other.data_), size_(other.size_), writable_(other.writable_) {
  other.data_ = nullptr;
  other.size_ = 0;
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Unmap();
    data_ = other.data_;
    size_ = other.size_;
    writable_ = other.writable_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

int MappedFile::Map(const std::string& path, Mode mode, MappedFile* out, uint64_t minimumSize) {
  if (int e = FaultAt(FaultPoint::kOpen)) return e;
  const bool write = mode == Mode::kReadWrite;
  // Never waits on a FIFO and never follows a final link; only a regular
  // file is mapped (a device could be mapped, and read without end).
  int fd = open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return errno;
  struct stat st {};
  if (int err = fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : S_ISDIR(st.st_mode) ? EISDIR : ENODEV) {
    close(fd);
    return err;
  }
  uint64_t length = static_cast<uint64_t>(st.st_size);
  if (write && minimumSize > length) {
    if (ftruncate(fd, static_cast<off_t>(minimumSize)) != 0) {
      int err = errno;
      close(fd);
      return err;
    }
    length = minimumSize;
  }
  int err = MapDescriptor(fd, length, mode, out);
  close(fd);  // the mapping keeps its own reference
  return err;
}

int MappedFile::MapDescriptor(int fd, uint64_t length, Mode mode, MappedFile* out) {
  out->Unmap();
  out->writable_ = mode == Mode::kReadWrite;
  if (length == 0) return 0;
  if (length > SIZE_MAX) return EFBIG;
  if (int e = FaultAt(FaultPoint::kMap)) return e;
  int prot = PROT_READ | (out->writable_ ? PROT_WRITE : 0);
  void* p = mmap(nullptr, static_cast<size_t>(length), prot, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return errno;
  out->data_ = p;
  out->size_ = static_cast<size_t>(length);
  return 0;
}

int MappedFile::Flush() {
  if (!data_ || !writable_) return 0;
  return msync(data_, size_, MS_SYNC) != 0 ? errno : 0;
}

void MappedFile::Unmap() {
  if (data_) {
    munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
  }
}

}  // namespace platform
