// Failing the operating system on purpose, so that tests can reach the
// resource-error paths of the cores: "the 3rd write fails with ENOSPC", "every
// map from the 2nd on fails with ENOMEM".
//
// The platform functions ask FaultAt() before calling the system; while
// nothing is armed that is one relaxed atomic load. Tests arm faults in the
// process with ScopedFault. A program started by a test can be armed through
// the environment variable SUITE_FAULTS, read once at the first check:
//   SUITE_FAULTS=write:3:28          the 3rd write fails with errno 28
//   SUITE_FAULTS=open:2:13+,map:1:12 the 2nd and every later open, the 1st map
// It can only make operations fail, never succeed or act otherwise.
//
// The points: kOpen (opening files, directories, shared memory, libraries;
// taking locks), kRead (file and directory reads), kWrite (writes,
// truncation and growth, sync, flushing a mapping, rename, making a
// directory), kMap (mapping files and shared memory), kAllocate (global
// new, in test programs that link testing/failing_allocator.cc). A failed
// call returns the Status it would give for that errno from the system.
// State is per copy of the platform library: a shared library with its own
// copy (libVarnix.so, ...) is armed only through SUITE_FAULTS.
#pragma once

#include <cstdint>

namespace platform {

enum class FaultPoint : uint8_t { kOpen, kRead, kWrite, kMap, kAllocate };
inline constexpr int kFaultPointCount = 5;

// From now on, the `nth` call (1 = the next) at `point` fails with `error`;
// with `sticky`, every call after it fails too. Counting restarts.
void InjectFault(FaultPoint point, uint64_t nth, int error, bool sticky = false);
// Disarms every point.
void ClearFaults();
// Calls seen at `point` since it was last armed (armed or not, counting runs
// only while some fault is armed), so a test can sweep N over all of them.
uint64_t FaultCalls(FaultPoint point);

// For platform code: the errno to fail this call with, or 0 to go ahead.
int FaultAt(FaultPoint point);

class ScopedFault {
 public:
  ScopedFault(FaultPoint point, uint64_t nth, int error, bool sticky = false) {
    InjectFault(point, nth, error, sticky);
  }
  ~ScopedFault() { ClearFaults(); }
  ScopedFault(const ScopedFault&) = delete;
  ScopedFault& operator=(const ScopedFault&) = delete;
};

}  // namespace platform
