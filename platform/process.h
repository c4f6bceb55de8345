// Facts about the running process, for naming scratch files and measuring.
// Neither call can fail in a way worth reporting.
#pragma once

namespace platform {

// The calling process's id.
int CurrentProcessId();

// The most memory the process has held resident so far, in bytes (-1 when
// the system does not say).
long long PeakResidentBytes();

}  // namespace platform
