#include "platform/fault_injection.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

struct PointState {
  std::atomic<uint64_t> calls{0};
  std::atomic<uint64_t> nth{0};  // 0: not armed
  std::atomic<int> error{0};
  std::atomic<bool> sticky{false};
};

PointState g_points[kFaultPointCount];
std::atomic<bool> g_armed{false};

bool ParsePoint(const char* text, size_t length, FaultPoint* out) {
  static const char* const kNames[kFaultPointCount] = {"open", "read", "write", "map", "alloc"};
  for (int i = 0; i < kFaultPointCount; ++i) {
    if (std::strlen(kNames[i]) == length && std::strncmp(kNames[i], text, length) == 0) {
      *out = static_cast<FaultPoint>(i);
      return true;
    }
  }
  return false;
}

// "point:nth:errno[+]" entries separated by commas; malformed entries are
// ignored.
void ReadEnvironment() {
  const char* spec = std::getenv("SUITE_FAULTS");
  if (!spec) return;
  const char* p = spec;
  while (*p) {
    const char* colon = std::strchr(p, ':');
    if (!colon) return;
    FaultPoint point = FaultPoint::kOpen;
    const bool known = ParsePoint(p, static_cast<size_t>(colon - p), &point);
    char* end = nullptr;
    const unsigned long long nth = std::strtoull(colon + 1, &end, 10);
    int error = 0;
    bool sticky = false;
    if (*end == ':') {
      error = static_cast<int>(std::strtol(end + 1, &end, 10));
      if (*end == '+') {
        sticky = true;
        ++end;
      }
    }
    if (known && nth > 0 && error > 0) {
      PointState& s = g_points[static_cast<int>(point)];
      s.error = error;
      s.sticky = sticky;
      s.nth = nth;
      g_armed = true;
    }
    while (*end && *end != ',') ++end;
    p = *end ? end + 1 : end;
  }
}

// Reads SUITE_FAULTS once, the first time any fault point is asked.
void ReadEnvironmentOnce() {
  static const bool read = (ReadEnvironment(), true);
  (void)read;
}

}  // namespace

void InjectFault(FaultPoint point, uint64_t nth, int error, bool sticky) {
  ReadEnvironmentOnce();  // so that a later first check cannot re-arm the environment's faults
  PointState& s = g_points[static_cast<int>(point)];
  s.calls = 0;
  s.error = error;
  s.sticky = sticky;
  s.nth = nth;
  g_armed = true;
}

void ClearFaults() {
  for (PointState& s : g_points) {
    s.nth = 0;
    s.calls = 0;
  }
  g_armed = false;
}

uint64_t FaultCalls(FaultPoint point) { return g_points[static_cast<int>(point)].calls; }

int FaultAt(FaultPoint point) {
  ReadEnvironmentOnce();
  if (!g_armed.load(std::memory_order_relaxed)) return 0;
  PointState& s = g_points[static_cast<int>(point)];
  const uint64_t call = ++s.calls;
  const uint64_t nth = s.nth;
  if (nth == 0) return 0;
  if (call == nth || (s.sticky && call > nth)) return s.error;
  return 0;
}

}  // namespace platform
