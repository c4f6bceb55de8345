#include "platform/mapped_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fault_injection.h"
#include "platform/system_status.h"

namespace platform {

suite::Status MapForReading(const std::string& path, uint64_t mapSize, uint64_t requiredSize, MappedFile* out,
                            uint64_t* fileSize) {
  if (int e = FaultAt(FaultPoint::kOpen)) return SystemStatus(e, "open", path);
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
  int fd = open(path.c_str(), flags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = open(path.c_str(), flags);  // not the owner: no O_NOATIME
  if (fd < 0) return SystemStatus(errno, "open", path);
  struct stat st {};
  suite::Status status;
  if (fstat(fd, &st) != 0) {
    status = SystemStatus(errno, "stat", path);
  } else if (!S_ISREG(st.st_mode)) {
    status = SystemStatus(S_ISDIR(st.st_mode) ? EISDIR : ENODEV, "map", path);
  } else if (static_cast<uint64_t>(st.st_size) < requiredSize) {
    status = suite::Status::TooShort("map " + path);
  } else {
    uint64_t size = static_cast<uint64_t>(st.st_size);
    uint64_t length = mapSize == 0 || mapSize > size ? size : mapSize;
    status = MappedFile::MapDescriptor(fd, length, MappedFile::Mode::kReadOnly, out);
    if (!status.ok()) status = SystemStatus(status.systemError(), "map", path);
  }
  if (fileSize && S_ISREG(st.st_mode)) *fileSize = static_cast<uint64_t>(st.st_size);
  close(fd);  // the mapping keeps its own reference
  return status;
}

}  // namespace platform
