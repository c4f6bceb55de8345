#include "platform/file_info.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/file_time.h"
#include "platform/system_status.h"

namespace platform {
namespace {

FileKind KindFromMode(uint32_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG: return FileKind::kRegular;
    case S_IFDIR: return FileKind::kDirectory;
    case S_IFLNK: return FileKind::kSymlink;
    case S_IFIFO: return FileKind::kFifo;
    case S_IFSOCK: return FileKind::kSocket;
    case S_IFCHR: return FileKind::kCharDevice;
    case S_IFBLK: return FileKind::kBlockDevice;
    default: return FileKind::kOther;
  }
}

int64_t FromStatx(const struct statx_timestamp& t) { return FileTimeFromUnix(t.tv_sec, t.tv_nsec); }

suite::Status Query(int dirFd, const char* path, int flags, FileInfo* out) {
  struct statx sx {};
  if (statx(dirFd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return SystemStatus(errno, "stat", path);
  out->kind = KindFromMode(sx.stx_mode);
  out->creationTime = (sx.stx_mask & STATX_BTIME) ? FromStatx(sx.stx_btime) : FromStatx(sx.stx_ctime);
  out->lastAccessTime = FromStatx(sx.stx_atime);
  out->lastWriteTime = FromStatx(sx.stx_mtime);
  out->sizeBytes = sx.stx_size;
  out->allocatedBytes = sx.stx_blocks * 512ULL;
  return suite::Status::Ok();
}

}  // namespace

suite::Status GetFileInfo(const std::string& path, FileInfo* out) { return Query(AT_FDCWD, path.c_str(), 0, out); }
suite::Status GetLinkInfo(const std::string& path, FileInfo* out) {
  return Query(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, out);
}
suite::Status GetDescriptorInfo(int fd, FileInfo* out) { return Query(fd, "", AT_EMPTY_PATH, out); }
suite::Status GetEntryInfoAt(int directoryFd, const std::string& name, FileInfo* out) {
  return Query(directoryFd, name.c_str(), AT_SYMLINK_NOFOLLOW, out);
}

}  // namespace platform
