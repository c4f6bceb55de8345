#include "platform/file.h"

#include "platform/fault_injection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {

File::~File() { Close(); }

File::File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int File::OpenForReading(const std::string& path, File* out) {
  if (int e = FaultAt(FaultPoint::kOpen)) return e;
  const int base = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  int fd = open(path.c_str(), base | O_NOATIME);
  // O_NOATIME is refused with EPERM unless we own the file (or are
  // privileged); the access time then follows the mount's own policy.
  if (fd < 0 && errno == EPERM) fd = open(path.c_str(), base);
  if (fd < 0) return errno;
  // Back to blocking reads for everything but FIFOs and sockets, whose
  // readers must never wait.
  struct stat st {};
  if (fstat(fd, &st) == 0 && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode)) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  *out = File(fd);
  return 0;
}

int File::OpenForUpdate(const std::string& path, File* out) {
  if (int e = FaultAt(FaultPoint::kOpen)) return e;
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return errno;
  *out = File(fd);
  return 0;
}

int File::Create(const std::string& path, File* out) {
  if (int e = FaultAt(FaultPoint::kOpen)) return e;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  *out = File(fd);
  return 0;
}

int File::OpenOrCreate(const std::string& path, File* out) {
  if (int e = FaultAt(FaultPoint::kOpen)) return e;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0644);
  if (fd < 0) return errno;
  *out = File(fd);
  return 0;
}

long long File::Read(void* buffer, size_t length) {
  if (int e = FaultAt(FaultPoint::kRead)) {
    errno = e;
    return -1;
  }
  for (;;) {
    ssize_t n = read(fd_, buffer, length);
    if (n >= 0) return n;
    if (errno != EINTR) return -1;
  }
}

long long File::ReadAt(uint64_t offset, void* buffer, size_t length) {
  if (int e = FaultAt(FaultPoint::kRead)) {
    errno = e;
    return -1;
  }
  for (;;) {
    ssize_t n = pread(fd_, buffer, length, static_cast<off_t>(offset));
    if (n >= 0) return n;
    if (errno != EINTR) return -1;
  }
}

long long File::ReadFully(void* buffer, size_t length) {
  auto* p = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < length) {
    long long n = Read(p + done, length - done);
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<long long>(done);
}

long long File::ReadFullyAt(uint64_t offset, void* buffer, size_t length) {
  auto* p = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < length) {
    long long n = ReadAt(offset + done, p + done, length - done);
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<long long>(done);
}

int File::Write(const void* data, size_t length) {
  if (int e = FaultAt(FaultPoint::kWrite)) return e;
  const auto* p = static_cast<const unsigned char*>(data);
  while (length > 0) {
    ssize_t n = write(fd_, p, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    length -= static_cast<size_t>(n);
  }
  return 0;
}

int File::WriteAt(uint64_t offset, const void* data, size_t length) {
  if (int e = FaultAt(FaultPoint::kWrite)) return e;
  const auto* p = static_cast<const unsigned char*>(data);
  while (length > 0) {
    ssize_t n = pwrite(fd_, p, length, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    offset += static_cast<uint64_t>(n);
    length -= static_cast<size_t>(n);
  }
  return 0;
}

int File::Seek(uint64_t offset) {
  return lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
}

int File::Truncate(uint64_t length) {
  return ftruncate(fd_, static_cast<off_t>(length)) != 0 ? errno : 0;
}

int File::Sync() { return fsync(fd_) != 0 ? errno : 0; }

int File::Info(FileInfo* out) const {
  // statx on the descriptor keeps the birth time that fstat cannot give.
  return GetDescriptorInfo(fd_, out);
}

void File::Close() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

int RemoveFile(const std::string& path) { return unlink(path.c_str()) != 0 ? errno : 0; }

int CopyFile(const std::string& from, const std::string& to) {
  File in;
  if (int err = File::OpenForReading(from, &in)) return err;
  File out;
  if (int err = File::Create(to, &out)) return err;
  std::vector<unsigned char> buffer(1 << 16);
  for (;;) {
    long long n = in.Read(buffer.data(), buffer.size());
    if (n < 0) return errno;
    if (n == 0) break;
    if (int err = out.Write(buffer.data(), static_cast<size_t>(n))) return err;
  }
  return 0;
}

int RenameFile(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) != 0 ? errno : 0;
}

int MakeDirectory(const std::string& path) { return mkdir(path.c_str(), 0755) != 0 ? errno : 0; }
int RemoveDirectory(const std::string& path) { return rmdir(path.c_str()) != 0 ? errno : 0; }
int ChangeDirectory(const std::string& path) { return chdir(path.c_str()) != 0 ? errno : 0; }

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

std::string TempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return (dir && *dir) ? std::string(dir) : std::string("/tmp");
}

}  // namespace platform
