// Small path and terminal helpers for command-line programs.
#pragma once

#include <string>

#include "common/status.h"

namespace platform {

// The same as RealPath (real_path.h): the absolute form of `path` with
// symbolic links, "." and ".." resolved (the path must exist): Status::Ok()
// with `*out` set, or the errno in systemError() with the context
// "resolve <path>".
suite::Status AbsolutePath(const std::string& path, std::string* out);
// True when the standard stream `fd` (0, 1, 2) is a terminal.
bool IsTerminal(int fd);

}  // namespace platform
