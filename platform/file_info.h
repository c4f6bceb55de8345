// What the file system records about one path: kind, size and times.
//
// Conventions: each function returns Status::Ok() with `*out` filled, or a
// failure with the errno in systemError() and the context "stat <path>".
// Asking about a file is not a fault point.
#pragma once

#include <cstdint>
#include <string>

#include "common/status.h"

namespace platform {

enum class FileKind { kRegular, kDirectory, kSymlink, kFifo, kSocket, kCharDevice, kBlockDevice, kOther };

struct FileInfo {
  FileKind kind = FileKind::kOther;
  // 100-ns units since 1601 (see file_time.h). The creation time is the
  // birth time where the file system records it, else the status-change time.
  int64_t creationTime = 0;
  int64_t lastAccessTime = 0;
  int64_t lastWriteTime = 0;
  uint64_t sizeBytes = 0;
  uint64_t allocatedBytes = 0;  // blocks actually in use (smaller for sparse files)
};

// Follows symbolic links.
suite::Status GetFileInfo(const std::string& path, FileInfo* out);
// Describes a symbolic link itself rather than its target.
suite::Status GetLinkInfo(const std::string& path, FileInfo* out);
// Describes an open descriptor.
suite::Status GetDescriptorInfo(int fd, FileInfo* out);
// The entry `name` of the directory open at `directoryFd` itself: a link is
// described, never followed.
suite::Status GetEntryInfoAt(int directoryFd, const std::string& name, FileInfo* out);

}  // namespace platform
