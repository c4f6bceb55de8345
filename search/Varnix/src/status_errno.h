// The engine keeps errno numbers for the log and its error codes; a platform
// failure without one counts as an I/O error.
#pragma once

#include <cerrno>

#include "common/status.h"

namespace varnix {

// 0 when `s` is ok, else its system error number, or EIO when it has none.
inline int ErrnoOf(const suite::Status& s) { return s.ok() ? 0 : s.systemError() ? s.systemError() : EIO; }

}  // namespace varnix
