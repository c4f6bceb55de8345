// Whether a directory lies inside another one, decided by the directories
// themselves rather than by their names: from the directory, each parent
// ("..") up to the file system's root is compared by device and inode with
// the other directory. Links, "." and ".." in names and other names for the
// same directory (bind mounts) make no difference.
#pragma once

#include <string>

#include "common/status.h"
#include "platform/directory_handle.h"

namespace platform {

// Sets *within when the directory at `path` (links followed) is `ancestor`
// or lies below it.
suite::Status DirectoryLiesWithin(const std::string& path, const NodeId& ancestor, bool* within);

}  // namespace platform
