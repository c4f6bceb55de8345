// Conversions between POSIX times and the 64-bit file times that the suite's
// stored formats use: 100-nanosecond units since 1601-01-01 00:00 UTC.
// Pure arithmetic: nothing here can fail.
#pragma once

#include <cstdint>

namespace platform {

// The file time of 1970-01-01 00:00 UTC.
inline constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;
inline constexpr int64_t kFileTimeUnitsPerSecond = 10000000LL;

// Seconds and nanoseconds since 1970 (seconds may be negative) to a file time.
constexpr int64_t FileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
  return kUnixEpochAsFileTime + seconds * kFileTimeUnitsPerSecond + nanoseconds / 100;
}

// Milliseconds since 1970, or -1 for any time before 1970.
constexpr int64_t FileTimeToUnixMillis(int64_t fileTime) {
  if (fileTime < kUnixEpochAsFileTime) return -1;
  return (fileTime - kUnixEpochAsFileTime) / 10000;
}

}  // namespace platform
