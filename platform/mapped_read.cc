#include "platform/mapped_read.h"

#include "platform/fault_injection.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int MapForReading(const std::string& path, uint64_t mapSize, uint64_t requiredSize, MappedFile* out,
                  uint64_t* fileSize) {
  if (int e = FaultAt(FaultPoint::kOpen)) return e;
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
  int fd = open(path.c_str(), flags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = open(path.c_str(), flags);  // not the owner: no O_NOATIME
  if (fd < 0) return errno;
  struct stat st {};
  int err = 0;
  if (fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode)) {
    err = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
  } else if (static_cast<uint64_t>(st.st_size) < requiredSize) {
    err = -1;
  } else {
    uint64_t size = static_cast<uint64_t>(st.st_size);
    uint64_t length = mapSize == 0 || mapSize > size ? size : mapSize;
    err = MappedFile::MapDescriptor(fd, length, MappedFile::Mode::kReadOnly, out);
  }
  if (fileSize && S_ISREG(st.st_mode)) *fileSize = static_cast<uint64_t>(st.st_size);
  close(fd);  // the mapping keeps its own reference
  return err;
}

}  // namespace platform
