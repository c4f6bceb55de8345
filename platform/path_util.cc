#include "platform/path_util.h"

#include <unistd.h>

#include "platform/real_path.h"

namespace platform {

suite::Status AbsolutePath(const std::string& path, std::string* out) { return RealPath(path, out); }

bool IsTerminal(int fd) { return isatty(fd) == 1; }

}  // namespace platform
