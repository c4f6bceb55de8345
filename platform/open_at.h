// openat that goes on after a signal interrupts it. Internal to platform/.
#pragma once

#include <fcntl.h>

#include <cerrno>

namespace platform {

// The descriptor, or -1 with errno set (never EINTR).
inline int OpenAtRetryingSignals(int directoryFd, const char* name, int flags, mode_t mode = 0) {
  for (;;) {
    const int fd = openat(directoryFd, name, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

}  // namespace platform
