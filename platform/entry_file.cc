#include "platform/entry_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fault_injection.h"
#include "platform/open_at.h"

namespace platform {
namespace {

constexpr char kDescriptorDirectory[] = "/proc/self/fd/";

// Whether "/proc/self/fd/N" names the open file N here (procfs mounted).
bool DescriptorPathsWork(int fd) {
  static const bool work = [fd] {
    struct stat byPath {};
    struct stat byDescriptor {};
    const std::string path = kDescriptorDirectory + std::to_string(fd);
    return stat(path.c_str(), &byPath) == 0 && fstat(fd, &byDescriptor) == 0 && byPath.st_dev == byDescriptor.st_dev &&
           byPath.st_ino == byDescriptor.st_ino;
  }();
  return work;
}

}  // namespace

EntryFile::~EntryFile() { Close(); }

EntryFile::EntryFile(EntryFile&& other) noexcept : fd_(other.fd_), info_(other.info_) { other.fd_ = -1; }

EntryFile& EntryFile::operator=(EntryFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    info_ = other.info_;
    other.fd_ = -1;
  }
  return *this;
}

void EntryFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

suite::Status EntryFile::Open(const DirectoryHandle& dir, const std::string& name, EntryFile* out) {
  if (int e = FaultAt(FaultPoint::kOpen)) return suite::Status::FromErrno(e, "open " + name);
  const int base = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  int flags = base | O_NOATIME;
  int fd;
  for (;;) {
    fd = OpenAtRetryingSignals(dir.Descriptor(), name.c_str(), flags);
    if (fd >= 0) break;
    // O_NOATIME is refused with EPERM unless we own the file (or are
    // privileged); the access time then follows the mount's own policy.
    if (errno == EPERM && flags != base) {
      flags = base;
      continue;
    }
    if (errno == ELOOP) return suite::Status::Make(suite::StatusCode::kWrongKind, "open " + name, errno);
    return suite::Status::FromErrno(errno, "open " + name);
  }
  EntryFile file;
  file.fd_ = fd;
  if (suite::Status info = GetDescriptorInfo(fd, &file.info_); !info.ok()) return info.Within(name);
  // Regular files are read blocking; anything else is never read.
  if (file.info_.kind == FileKind::kRegular) fcntl(fd, F_SETFL, flags & O_NOATIME);  // keeps O_NOATIME, drops O_NONBLOCK
  *out = std::move(file);
  return suite::Status::Ok();
}

suite::Status EntryFile::Read(void* buffer, size_t length, size_t* got) {
  *got = 0;
  if (int e = FaultAt(FaultPoint::kRead)) return suite::Status::FromErrno(e, "read");
  for (;;) {
    const ssize_t n = read(fd_, buffer, length);
    if (n >= 0) {
      *got = static_cast<size_t>(n);
      return suite::Status::Ok();
    }
    if (errno != EINTR) return suite::Status::FromErrno(errno, "read");
  }
}

std::string EntryFile::PathToDescriptor() const {
  if (fd_ < 0 || !DescriptorPathsWork(fd_)) return std::string();
  return kDescriptorDirectory + std::to_string(fd_);
}

}  // namespace platform
