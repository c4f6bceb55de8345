#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/system_status.h"

namespace platform {

using suite::Status;

File::~File() { Close(); }

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

Status File::Failure(int error, const char* operation) const { return SystemStatus(error, operation, path_); }

Status File::OpenForReading(const std::string& path, File* out) {
  if (int e = FaultAt(FaultPoint::kOpen)) return SystemStatus(e, "open", path);
  const int base = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  int fd = open(path.c_str(), base | O_NOATIME);
  // O_NOATIME is refused with EPERM unless we own the file (or are
  // privileged); the access time then follows the mount's own policy.
  if (fd < 0 && errno == EPERM) fd = open(path.c_str(), base);
  if (fd < 0) return SystemStatus(errno, "open", path);
  // Back to blocking reads for everything but FIFOs and sockets, whose
  // readers must never wait.
  struct stat st {};
  if (fstat(fd, &st) == 0 && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode)) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  *out = File(fd, path);
  return Status::Ok();
}

namespace {

Status OpenWithFlags(const std::string& path, int flags, int* fd) {
  if (int e = FaultAt(FaultPoint::kOpen)) return SystemStatus(e, "open", path);
  *fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (*fd < 0) return SystemStatus(errno, "open", path);
  return Status::Ok();
}

}  // namespace

Status File::OpenForUpdate(const std::string& path, File* out) {
  int fd = -1;
  SUITE_RETURN_IF_ERROR(OpenWithFlags(path, O_RDWR | O_NONBLOCK | O_NOFOLLOW, &fd));
  *out = File(fd, path);
  return Status::Ok();
}

Status File::Create(const std::string& path, File* out) {
  int fd = -1;
  SUITE_RETURN_IF_ERROR(OpenWithFlags(path, O_WRONLY | O_CREAT | O_TRUNC, &fd));
  *out = File(fd, path);
  return Status::Ok();
}

Status File::OpenOrCreate(const std::string& path, File* out) {
  int fd = -1;
  SUITE_RETURN_IF_ERROR(OpenWithFlags(path, O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW, &fd));
  *out = File(fd, path);
  return Status::Ok();
}

Status File::Read(void* buffer, size_t length, size_t* got) {
  *got = 0;
  if (int e = FaultAt(FaultPoint::kRead)) return Failure(e, "read");
  for (;;) {
    ssize_t n = read(fd_, buffer, length);
    if (n >= 0) {
      *got = static_cast<size_t>(n);
      return Status::Ok();
    }
    if (errno != EINTR) return Failure(errno, "read");
  }
}

Status File::ReadAt(uint64_t offset, void* buffer, size_t length, size_t* got) {
  *got = 0;
  if (int e = FaultAt(FaultPoint::kRead)) return Failure(e, "read");
  for (;;) {
    ssize_t n = pread(fd_, buffer, length, static_cast<off_t>(offset));
    if (n >= 0) {
      *got = static_cast<size_t>(n);
      return Status::Ok();
    }
    if (errno != EINTR) return Failure(errno, "read");
  }
}

Status File::ReadFully(void* buffer, size_t length, size_t* got) {
  auto* p = static_cast<unsigned char*>(buffer);
  *got = 0;
  while (*got < length) {
    size_t n = 0;
    SUITE_RETURN_IF_ERROR(Read(p + *got, length - *got, &n));
    if (n == 0) break;
    *got += n;
  }
  return Status::Ok();
}

Status File::ReadFullyAt(uint64_t offset, void* buffer, size_t length, size_t* got) {
  auto* p = static_cast<unsigned char*>(buffer);
  *got = 0;
  while (*got < length) {
    size_t n = 0;
    SUITE_RETURN_IF_ERROR(ReadAt(offset + *got, p + *got, length - *got, &n));
    if (n == 0) break;
    *got += n;
  }
  return Status::Ok();
}

Status File::Write(const void* data, size_t length) {
  if (int e = FaultAt(FaultPoint::kWrite)) return Failure(e, "write");
  const auto* p = static_cast<const unsigned char*>(data);
  while (length > 0) {
    ssize_t n = write(fd_, p, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failure(errno, "write");
    }
    p += n;
    length -= static_cast<size_t>(n);
  }
  return Status::Ok();
}

Status File::WriteAt(uint64_t offset, const void* data, size_t length) {
  if (int e = FaultAt(FaultPoint::kWrite)) return Failure(e, "write");
  const auto* p = static_cast<const unsigned char*>(data);
  while (length > 0) {
    ssize_t n = pwrite(fd_, p, length, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failure(errno, "write");
    }
    p += n;
    offset += static_cast<uint64_t>(n);
    length -= static_cast<size_t>(n);
  }
  return Status::Ok();
}

Status File::Seek(uint64_t offset) {
  if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return Failure(errno, "seek");
  return Status::Ok();
}

Status File::Truncate(uint64_t length) {
  if (int e = FaultAt(FaultPoint::kWrite)) return Failure(e, "truncate");
  if (ftruncate(fd_, static_cast<off_t>(length)) != 0) return Failure(errno, "truncate");
  return Status::Ok();
}

Status File::Sync() {
  if (int e = FaultAt(FaultPoint::kWrite)) return Failure(e, "sync");
  if (fsync(fd_) != 0) return Failure(errno, "sync");
  return Status::Ok();
}

Status File::Info(FileInfo* out) const {
  // statx on the descriptor keeps the birth time that fstat cannot give.
  Status s = GetDescriptorInfo(fd_, out);
  return s.ok() ? s : Failure(s.systemError(), "stat");
}

void File::Close() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

Status RemoveFile(const std::string& path) {
  if (unlink(path.c_str()) != 0) return SystemStatus(errno, "remove", path);
  return Status::Ok();
}

Status CopyFile(const std::string& from, const std::string& to) {
  File in;
  SUITE_RETURN_IF_ERROR(File::OpenForReading(from, &in));
  File out;
  SUITE_RETURN_IF_ERROR(File::Create(to, &out));
  std::vector<unsigned char> buffer(1 << 16);
  for (;;) {
    size_t n = 0;
    SUITE_RETURN_IF_ERROR(in.Read(buffer.data(), buffer.size(), &n));
    if (n == 0) break;
    SUITE_RETURN_IF_ERROR(out.Write(buffer.data(), n));
  }
  return Status::Ok();
}

Status RenameFile(const std::string& from, const std::string& to) {
  if (int e = FaultAt(FaultPoint::kWrite)) return SystemStatus(e, "rename", from);
  if (rename(from.c_str(), to.c_str()) != 0) return SystemStatus(errno, "rename", from);
  return Status::Ok();
}

Status MakeDirectory(const std::string& path) {
  if (int e = FaultAt(FaultPoint::kWrite)) return SystemStatus(e, "make directory", path);
  if (mkdir(path.c_str(), 0755) != 0) return SystemStatus(errno, "make directory", path);
  return Status::Ok();
}

Status RemoveDirectory(const std::string& path) {
  if (rmdir(path.c_str()) != 0) return SystemStatus(errno, "remove directory", path);
  return Status::Ok();
}

Status MakeUniqueDirectory(const std::string& pattern, std::string* out) {
  std::string name = pattern;
  if (!mkdtemp(name.data())) return SystemStatus(errno, "make directory", pattern);
  *out = std::move(name);
  return Status::Ok();
}

Status CheckWritable(const std::string& path) {
  if (access(path.c_str(), W_OK) != 0) return SystemStatus(errno, "check access to", path);
  return Status::Ok();
}

Status ChangeDirectory(const std::string& path) {
  if (chdir(path.c_str()) != 0) return SystemStatus(errno, "change directory", path);
  return Status::Ok();
}

Status CurrentDirectory(std::string* out) {
  out->clear();
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return SystemStatus(errno, "current directory", "");
    buffer.resize(buffer.size() * 2);
  }
  *out = buffer.data();
  return Status::Ok();
}

std::string TempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return (dir && *dir) ? std::string(dir) : std::string("/tmp");
}

}  // namespace platform
