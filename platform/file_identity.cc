#include "platform/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

#include "platform/system_status.h"

namespace platform {
namespace {

int64_t Nanos(const struct statx_timestamp& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; }

}  // namespace

suite::Status GetFileIdentity(const std::string& path, FileIdentity* out) {
  struct statx sx {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS, &sx) != 0) return SystemStatus(errno, "stat", path);
  out->device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  out->inode = sx.stx_ino;
  out->sizeBytes = sx.stx_size;
  out->modifiedNanos = Nanos(sx.stx_mtime);
  out->changedNanos = Nanos(sx.stx_ctime);
  return suite::Status::Ok();
}

}  // namespace platform
