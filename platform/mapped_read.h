// Mapping a whole file, or its first bytes, for reading in the fewest system
// calls: open, size, map, close. For files read often and briefly, such as
// the many small files of an index.
#pragma once

#include <cstdint>
#include <string>

#include "common/status.h"
#include "platform/mapped_file.h"

namespace platform {

// Maps min(mapSize, file size) bytes of `path` read-only (mapSize 0: the
// whole file). Opens without updating the access time where allowed, without
// waiting on a FIFO and without following a final link (ELOOP). `fileSize`,
// when given, receives the size of a regular file (also when it was too
// short). Returns Status::Ok(); StatusCode::kTooShort
// (systemError() 0) when the file holds fewer than `requiredSize` bytes;
// kWrongKind with EISDIR or ENODEV for a directory or another non-regular
// file; else the errno in systemError(). Fault points kOpen, then kMap.
suite::Status MapForReading(const std::string& path, uint64_t mapSize, uint64_t requiredSize, MappedFile* out,
                            uint64_t* fileSize = nullptr);

}  // namespace platform
