// Removing a whole directory tree, for cleaning up scratch space.
//
// Never follows a link: every entry is reached by its name relative to its
// open parent, so a tree far deeper than PATH_MAX goes too. A directory is
// made searchable (0700) before it is entered, so that one made unreadable
// goes as well. Not a fault point: cleaning up works while faults are armed.
#pragma once

#include <string>

#include "common/status.h"

namespace platform {

// Removes `path` and, when it is a directory, everything below it. Carries
// on past entries it cannot remove; returns the first failure, or Ok when
// `path` is gone (a missing `path` is a failure with ENOENT).
suite::Status RemoveTree(const std::string& path);

}  // namespace platform
