// Writing that survives a crash or a power cut in a known state: a small
// file replaced whole, and the entries of a directory made durable.
#pragma once

#include <string>
#include <string_view>

#include "common/status.h"

namespace platform {

// Flushes a directory's entries (files created, renamed or removed in it)
// to the disk.
suite::Status SyncDirectory(const std::string& path);

// Flushes every file of the file system that holds `path` (data and
// metadata) to the disk. One call for many changed files costs a fraction of
// flushing each file by itself.
suite::Status SyncFileSystem(const std::string& path);

// Replaces the file `directory`/`name` with `bytes` so that after a crash
// either the old file (or none) or the whole new one is there: the bytes go
// to `name` + ".new", are flushed, renamed over `name`, and the directory is
// flushed.
suite::Status WriteFileAtomically(const std::string& directory, const std::string& name, std::string_view bytes);

// Removes `directory`/`name` and flushes the directory. A file that is not
// there is no error.
suite::Status RemoveFileDurably(const std::string& directory, const std::string& name);

}  // namespace platform
