#include "platform/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fault_injection.h"
#include "platform/system_status.h"

namespace platform {
namespace {

int SetWholeFileLock(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however the file grows
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
    if (errno != EINTR) return errno == EACCES ? EAGAIN : errno;
  }
}

}  // namespace

suite::Status TryLockExclusive(const File& file) {
  int err = FaultAt(FaultPoint::kOpen);
  if (err == 0) err = SetWholeFileLock(file.Descriptor(), F_WRLCK);
  return err == 0 ? suite::Status::Ok() : SystemStatus(err, "lock", file.Path());
}

suite::Status UnlockFile(const File& file) {
  int err = SetWholeFileLock(file.Descriptor(), F_UNLCK);
  return err == 0 ? suite::Status::Ok() : SystemStatus(err, "unlock", file.Path());
}

}  // namespace platform
