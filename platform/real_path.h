// The absolute path of an existing file with every symbolic link, "." and
// ".." resolved.
#pragma once

#include <string>

#include "common/status.h"

namespace platform {

// Status::Ok() with `*out` set, or the errno in systemError() with the
// context "resolve <path>".
suite::Status RealPath(const std::string& path, std::string* out);

}  // namespace platform
