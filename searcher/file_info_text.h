// The time and size attributes of a file, as single-file mode prints them
// and the evidence index stores them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_info.h"

namespace searcher {

// Sets *text to
//  ` TimeCreated="…" TimeLastAccessed="…" TimeLastModified="…" FileSizeAllocated="…" FileSizeReal="…"`
// (times in milliseconds since 1970, -1 before 1970; both sizes are the
// file's size in bytes) and *sizeBytes to the size. Symbolic links are
// followed. Returns 0 or the system error number.
int ReadFileInfo(const std::string& path, std::string* text, uint64_t* sizeBytes);

// As ReadFileInfo, but a symbolic link describes itself (its own times, and
// the length of the path it holds as its size).
int ReadLinkInfo(const std::string& path, std::string* text, uint64_t* sizeBytes);

// The same text for information already read (from an open descriptor).
std::string FileInfoText(const platform::FileInfo& info);

// The attribute text written for a file whose information cannot be read:
// every time and both sizes are -1.
std::string UnknownFileInfoText();

}  // namespace searcher
