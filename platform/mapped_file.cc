#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fault_injection.h"
#include "platform/system_status.h"

namespace platform {

using suite::Status;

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

namespace {

// Opens, sizes and (for kReadWrite) grows the file; 0 or errno.
int OpenAndSize(const std::string& path, bool write, uint64_t minimumSize, int* fd, uint64_t* length,
                const char** operation) {
  *operation = "open";
  if (int e = FaultAt(FaultPoint::kOpen)) return e;
  // Never waits on a FIFO and never follows a final link; only a regular
  // file is mapped (a device could be mapped, and read without end).
  *fd = open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (*fd < 0) return errno;
  *operation = "stat";
  struct stat st {};
  if (fstat(*fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
  *length = static_cast<uint64_t>(st.st_size);
  if (write && minimumSize > *length) {
    *operation = "grow";
    if (int e = FaultAt(FaultPoint::kWrite)) return e;
    if (ftruncate(*fd, static_cast<off_t>(minimumSize)) != 0) return errno;
    *length = minimumSize;
  }
  return 0;
}

}  // namespace

Status MappedFile::Map(const std::string& path, Mode mode, MappedFile* out, uint64_t minimumSize) {
  const bool write = mode == Mode::kReadWrite;
  int fd = -1;
  uint64_t length = 0;
  const char* operation = "open";
  int err = OpenAndSize(path, write, minimumSize, &fd, &length, &operation);
  Status status;
  if (err != 0) {
    status = SystemStatus(err, operation, path);
  } else {
    status = MapDescriptor(fd, length, mode, out);
    if (!status.ok()) status = SystemStatus(status.systemError(), "map", path);
  }
  if (fd >= 0) close(fd);  // the mapping keeps its own reference
  return status;
}

Status MappedFile::MapDescriptor(int fd, uint64_t length, Mode mode, MappedFile* out) {
  out->Unmap();
  out->writable_ = mode == Mode::kReadWrite;
  if (length == 0) return Status::Ok();
  if (length > SIZE_MAX) return SystemStatus(EFBIG, "map", "");
  if (int e = FaultAt(FaultPoint::kMap)) return SystemStatus(e, "map", "");
  int prot = PROT_READ | (out->writable_ ? PROT_WRITE : 0);
  void* p = mmap(nullptr, static_cast<size_t>(length), prot, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return SystemStatus(errno, "map", "");
  out->data_ = p;
  out->size_ = static_cast<size_t>(length);
  return Status::Ok();
}

Status MappedFile::Flush() {
  if (!data_ || !writable_) return Status::Ok();
  if (int e = FaultAt(FaultPoint::kWrite)) return SystemStatus(e, "flush mapping", "");
  if (msync(data_, size_, MS_SYNC) != 0) return SystemStatus(errno, "flush mapping", "");
  return Status::Ok();
}

void MappedFile::Unmap() {
  if (data_) {
    munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
  }
}

}  // namespace platform
