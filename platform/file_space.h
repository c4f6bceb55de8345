// Reserving disk space for a file before it is written through a mapping.
// A store into a mapped page that the file system cannot back (a full disk,
// a full tmpfs, a quota) kills the process with SIGBUS, where write() would
// have returned ENOSPC; with the blocks reserved first, the failure is an
// ordinary error and nothing is written.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "platform/file.h"

namespace platform {

// Makes `file` at least `size` bytes long with blocks allocated for its
// first `size` bytes; existing bytes are kept and a longer file is not cut.
// Where the file system cannot reserve (EOPNOTSUPP), the new part is written
// with zeros instead. kNoSpace when the disk is full.
suite::Status ReserveFileSpace(File& file, uint64_t size);

}  // namespace platform
