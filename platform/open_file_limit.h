// How many files the process may hold open at once.
#pragma once

#include <cstdint>

namespace platform {

// The soft limit on open descriptors (RLIMIT_NOFILE), or 0 when unknown or
// unlimited.
uint64_t OpenFileLimit();

}  // namespace platform
