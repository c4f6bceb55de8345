// Wall-clock time and sleeping. None of these can fail: the clock always
// answers, and a sleep interrupted by a signal goes on for the rest.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since 1970-01-01 00:00 UTC.
int64_t CurrentUnixMillis();
// 100-ns units since 1601-01-01 00:00 UTC.
int64_t CurrentFileTime();
void SleepMillis(uint32_t milliseconds);

}  // namespace platform
