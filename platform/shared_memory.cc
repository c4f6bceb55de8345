#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fault_injection.h"
#include "platform/system_status.h"

namespace platform {
namespace {

// Open-file-description locks on the block's descriptor mark live users:
// every user holds a shared lock; whoever can take the exclusive lock is alone.
// They belong to the descriptor, not to the process, so two users inside one
// process are told apart too, and a process that dies releases its lock.
int SetLock(int fd, short type, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

SharedMemoryBlock::~SharedMemoryBlock() { Close(); }

SharedMemoryBlock::SharedMemoryBlock(SharedMemoryBlock&& other) noexcept
    : data_(other.data_), size_(other.size_), fd_(other.fd_) {
  other.data_ = nullptr;
  other.size_ = 0;
  other.fd_ = -1;
}

SharedMemoryBlock& SharedMemoryBlock::operator=(SharedMemoryBlock&& other) noexcept {
  if (this != &other) {
    Close();
    data_ = other.data_;
    size_ = other.size_;
    fd_ = other.fd_;
    other.data_ = nullptr;
    other.size_ = 0;
    other.fd_ = -1;
  }
  return *this;
}

suite::Status SharedMemoryBlock::Open(const std::string& name, size_t size, SharedMemoryBlock* out, bool* first) {
  out->Close();
  *first = false;
  if (int e = FaultAt(FaultPoint::kOpen)) return SystemStatus(e, "open shared memory", name);
  int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return SystemStatus(errno, "open shared memory", name);
  int err = 0;
  const char* operation = "size shared memory";
  bool alone = SetLock(fd, F_WRLCK, false) == 0;
  if (alone) {
    struct stat st {};
    if (fstat(fd, &st) != 0) err = errno;
    if (!err && static_cast<size_t>(st.st_size) < size) {
      err = FaultAt(FaultPoint::kWrite);
      if (!err && ftruncate(fd, static_cast<off_t>(size)) != 0) err = errno;
    }
  }
  void* p = MAP_FAILED;
  if (!err) {
    operation = "map shared memory";
    err = FaultAt(FaultPoint::kMap);
    if (!err) {
      p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (p == MAP_FAILED) err = errno;
    }
  }
  if (!err && alone) std::memset(p, 0, size);
  // Converting the exclusive lock to a shared one is atomic; a user that
  // arrived meanwhile waits for it here.
  if (!err) {
    operation = "lock shared memory";
    err = SetLock(fd, F_RDLCK, true);
  }
  if (err) {
    if (p != MAP_FAILED) munmap(p, size);
    close(fd);
    return SystemStatus(err, operation, name);
  }
  out->data_ = p;
  out->size_ = size;
  out->fd_ = fd;
  *first = alone;
  return suite::Status::Ok();
}

suite::Status SharedMemoryBlock::RemoveIfUnused(const std::string& name) {
  int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) return SystemStatus(errno, "remove shared memory", name);
  int err = SetLock(fd, F_WRLCK, false);
  if (err == 0) {
    if (shm_unlink(name.c_str()) != 0) err = errno;
  } else if (err == EAGAIN || err == EACCES) {
    err = EBUSY;
  }
  close(fd);
  return err == 0 ? suite::Status::Ok() : SystemStatus(err, "remove shared memory", name);
}

void SharedMemoryBlock::Close() {
  if (data_) munmap(data_, size_);
  if (fd_ >= 0) close(fd_);
  data_ = nullptr;
  size_ = 0;
  fd_ = -1;
}

}  // namespace platform
