#include "platform/directory_handle.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dirent_kind.h"
#include "platform/fault_injection.h"
#include "platform/open_at.h"
#include "platform/file_info.h"

namespace platform {
namespace {

constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int kLookupFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

}  // namespace

DirectoryHandle::~DirectoryHandle() { Close(); }

DirectoryHandle::DirectoryHandle(DirectoryHandle&& other) noexcept
    : fd_(other.fd_), stream_(other.stream_), id_(other.id_) {
  other.fd_ = -1;
  other.stream_ = nullptr;
}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    stream_ = other.stream_;
    id_ = other.id_;
    other.fd_ = -1;
    other.stream_ = nullptr;
  }
  return *this;
}

void DirectoryHandle::Close() {
  if (stream_) {
    closedir(static_cast<DIR*>(stream_));  // closes fd_ too
  } else if (fd_ >= 0) {
    close(fd_);
  }
  stream_ = nullptr;
  fd_ = -1;
}

suite::Status DirectoryHandle::Adopt(int fd, const std::string& context) {
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int e = errno;
    close(fd);
    return suite::Status::FromErrno(e, context);
  }
  Close();
  fd_ = fd;
  id_ = NodeId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return suite::Status::Ok();
}

suite::Status DirectoryHandle::OpenPath(const std::string& path, int flags, DirectoryHandle* out) {
  const std::string context = "open directory " + path;
  if (int e = FaultAt(FaultPoint::kOpen)) return suite::Status::FromErrno(e, context);
  const int fd = OpenAtRetryingSignals(AT_FDCWD, path.c_str(), flags);
  if (fd < 0) return suite::Status::FromErrno(errno, context);
  return out->Adopt(fd, context);
}

suite::Status DirectoryHandle::Open(const std::string& path, DirectoryHandle* out) {
  return OpenPath(path, kListFlags, out);
}

suite::Status DirectoryHandle::OpenForLookup(const std::string& path, DirectoryHandle* out) {
  return OpenPath(path, kLookupFlags, out);
}

suite::Status DirectoryHandle::OpenSubdirectory(const std::string& name, DirectoryHandle* out) const {
  if (int e = FaultAt(FaultPoint::kOpen)) return suite::Status::FromErrno(e, "open directory " + name);
  const int fd = OpenAtRetryingSignals(fd_, name.c_str(), kListFlags | O_NOFOLLOW);
  if (fd < 0) {
    const int e = errno;
    // ELOOP: the entry is a link now; ENOTDIR: it is something else.
    if (e == ELOOP || e == ENOTDIR) return suite::Status::Make(suite::StatusCode::kWrongKind, "open directory " + name, e);
    return suite::Status::FromErrno(e, "open directory " + name);
  }
  return out->Adopt(fd, "open directory " + name);
}

suite::Status DirectoryHandle::Next(DirectoryEntry* out, bool* end) {
  *end = false;
  if (fd_ < 0) return suite::Status::InvalidArgument("list a closed directory");
  if (!stream_) {
    DIR* stream = fdopendir(fd_);
    if (!stream) return suite::Status::FromErrno(errno, "list directory");
    stream_ = stream;
  }
  if (int e = FaultAt(FaultPoint::kRead)) return suite::Status::FromErrno(e, "list directory");
  errno = 0;
  const struct dirent* entry = readdir(static_cast<DIR*>(stream_));
  if (!entry) {
    if (errno != 0) return suite::Status::FromErrno(errno, "list directory");
    *end = true;
    return suite::Status::Ok();
  }
  out->name = entry->d_name;
  out->kind = KindOfDirent(entry->d_type);
  if (entry->d_type == DT_UNKNOWN) {
    FileInfo info;
    out->kind = EntryInfo(out->name, &info).ok() ? info.kind : FileKind::kOther;
  }
  return suite::Status::Ok();
}

suite::Status DirectoryHandle::EntryInfo(const std::string& name, FileInfo* out) const {
  return GetEntryInfoAt(fd_, name, out);
}

}  // namespace platform
