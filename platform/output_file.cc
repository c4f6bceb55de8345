#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fault_injection.h"
#include "platform/open_at.h"

namespace platform {
namespace {

constexpr int kWriteFlags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;
// A name that keeps vanishing and reappearing between our calls is given up.
constexpr int kCreateAttempts = 8;

bool IsPlainFile(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink == 1; }

}  // namespace

OutputFile::~OutputFile() { Close(); }

OutputFile::OutputFile(OutputFile&& other) noexcept : fd_(other.fd_), id_(other.id_), name_(std::move(other.name_)) {
  other.fd_ = -1;
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    id_ = other.id_;
    name_ = std::move(other.name_);
    other.fd_ = -1;
  }
  return *this;
}

void OutputFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

suite::Status OutputFile::CreateIn(const DirectoryHandle& dir, const std::string& name, OutputFile* out) {
  const std::string context = "create " + name;
  if (int e = FaultAt(FaultPoint::kOpen)) return suite::Status::FromErrno(e, context);
  const char* entry = name.c_str();
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    // A new file is ours: O_EXCL refuses any entry already there, a
    // dangling link included.
    int fd = OpenAtRetryingSignals(dir.Descriptor(), entry, kWriteFlags | O_CREAT | O_EXCL, 0644);
    if (fd < 0 && errno != EEXIST) return suite::Status::FromErrno(errno, context);
    struct stat opened {};  // of what fd names
    if (fd >= 0) {
      if (fstat(fd, &opened) != 0) {
        const int e = errno;
        close(fd);
        return suite::Status::FromErrno(e, context);
      }
    } else {
      // Something is there. Look at it without opening it (opening a
      // device can act on it), then open it without following a link and
      // without waiting on a FIFO, and check that what was opened is the
      // plain file looked at.
      struct stat seen {};
      if (fstatat(dir.Descriptor(), entry, &seen, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;  // removed meanwhile: create it
        return suite::Status::FromErrno(errno, context);
      }
      if (!IsPlainFile(seen)) {
        return suite::Status::Make(suite::StatusCode::kWrongKind, context + ": not a plain file with one link");
      }
      fd = OpenAtRetryingSignals(dir.Descriptor(), entry, kWriteFlags | O_NONBLOCK);
      if (fd < 0) {
        if (errno == ENOENT) continue;
        if (errno == ELOOP || errno == ENXIO) {
          return suite::Status::Make(suite::StatusCode::kWrongKind, context + ": not a plain file with one link", errno);
        }
        return suite::Status::FromErrno(errno, context);
      }
      if (fstat(fd, &opened) != 0 || !IsPlainFile(opened) || opened.st_dev != seen.st_dev ||
          opened.st_ino != seen.st_ino) {
        close(fd);
        return suite::Status::Make(suite::StatusCode::kWrongKind, context + ": not a plain file with one link");
      }
      if (ftruncate(fd, 0) != 0 || fcntl(fd, F_SETFL, 0) != 0) {
        const int e = errno;
        close(fd);
        return suite::Status::FromErrno(e, context);
      }
    }
    out->Close();
    out->fd_ = fd;
    out->id_ = NodeId{static_cast<uint64_t>(opened.st_dev), static_cast<uint64_t>(opened.st_ino)};
    out->name_ = name;
    return suite::Status::Ok();
  }
  return suite::Status::Busy(context + ": the name keeps changing");
}

suite::Status OutputFile::Write(const void* data, size_t length) {
  if (int e = FaultAt(FaultPoint::kWrite)) return suite::Status::FromErrno(e, "write " + name_);
  const auto* p = static_cast<const unsigned char*>(data);
  while (length > 0) {
    const ssize_t n = write(fd_, p, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return suite::Status::FromErrno(errno, "write " + name_);
    }
    p += n;
    length -= static_cast<size_t>(n);
  }
  return suite::Status::Ok();
}

suite::Status OutputFile::RemoveFrom(const DirectoryHandle& dir) {
  Close();
  struct stat st {};
  if (fstatat(dir.Descriptor(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return suite::Status::FromErrno(errno, "remove " + name_);
  }
  if (NodeId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)} != id_) {
    return suite::Status::Make(suite::StatusCode::kWrongKind, "remove " + name_ + ": replaced meanwhile");
  }
  if (unlinkat(dir.Descriptor(), name_.c_str(), 0) != 0) return suite::Status::FromErrno(errno, "remove " + name_);
  return suite::Status::Ok();
}

}  // namespace platform
