#include "platform/process.h"

#include <sys/resource.h>
#include <unistd.h>

namespace platform {

int CurrentProcessId() { return static_cast<int>(getpid()); }

long long PeakResidentBytes() {
  struct rusage usage {};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
  return static_cast<long long>(usage.ru_maxrss) * 1024;
}

}  // namespace platform
