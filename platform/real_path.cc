#include "platform/real_path.h"

#include <cerrno>
#include <cstdlib>

#include "platform/system_status.h"

namespace platform {

suite::Status RealPath(const std::string& path, std::string* out) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return SystemStatus(errno, "resolve", path);
  *out = resolved;
  std::free(resolved);
  return suite::Status::Ok();
}

}  // namespace platform
