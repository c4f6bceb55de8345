#include "platform/path_util.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "platform/system_status.h"

namespace platform {

suite::Status AbsolutePath(const std::string& path, std::string* out) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return SystemStatus(errno, "resolve", path);
  *out = resolved;
  std::free(resolved);
  return suite::Status::Ok();
}

bool IsTerminal(int fd) { return isatty(fd) == 1; }

}  // namespace platform
