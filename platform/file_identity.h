// Which file a path names right now, and whether it has changed: device,
// inode, size and the modification and status-change times. Two equal
// identities mean the path still names the same, unchanged file (as far as
// the file system records it).
#pragma once

#include <cstdint>
#include <string>

#include "common/status.h"

namespace platform {

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t sizeBytes = 0;
  int64_t modifiedNanos = 0;  // since 1970
  int64_t changedNanos = 0;   // status change, since 1970

  bool operator==(const FileIdentity&) const = default;
};

// Follows symbolic links. Returns Status::Ok() with `*out` filled, or the
// errno in systemError() with the context "stat <path>".
suite::Status GetFileIdentity(const std::string& path, FileIdentity* out);

}  // namespace platform
