#include "platform/file_space.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/fault_injection.h"

namespace platform {

namespace {

suite::Status WriteZeros(File& file, uint64_t from, uint64_t to) {
  std::vector<unsigned char> zeros(static_cast<size_t>(std::min<uint64_t>(to - from, 1 << 16)), 0);
  for (uint64_t at = from; at < to;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(zeros.size(), to - at));
    SUITE_RETURN_IF_ERROR(file.WriteAt(at, zeros.data(), n).Within("reserve space"));
    at += n;
  }
  return suite::Status::Ok();
}

}  // namespace

suite::Status ReserveFileSpace(File& file, uint64_t size) {
  if (size == 0) return suite::Status::Ok();
  if (size > static_cast<uint64_t>(INT64_MAX)) return suite::Status::FromErrno(EFBIG, "reserve space");
  if (int e = FaultAt(FaultPoint::kWrite)) return suite::Status::FromErrno(e, "reserve space");
  int result;
  do {
    result = fallocate(file.Descriptor(), 0, 0, static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  if (result == 0) return suite::Status::Ok();
  int err = errno;
  if (err != EOPNOTSUPP) return suite::Status::FromErrno(err, "reserve space");
  struct stat st {};
  if (fstat(file.Descriptor(), &st) != 0) return suite::Status::FromErrno(errno, "reserve space: size");
  uint64_t current = static_cast<uint64_t>(st.st_size);
  if (current >= size) return suite::Status::Ok();
  return WriteZeros(file, current, size);
}

}  // namespace platform
