// A directory held open by descriptor, for walking a tree that may be
// changed under the walk by someone hostile. Everything below it is reached
// by a name relative to it, never by a path: a subdirectory is opened with
// O_NOFOLLOW, so an entry swapped for a symbolic link after it was listed
// is refused instead of followed, and no path length limit applies however
// deep the tree is.
#pragma once

#include <cstdint>
#include <string>

#include "common/status.h"
#include "platform/directory.h"
#include "platform/file_info.h"

namespace platform {

// Which directory or file a descriptor stands for.
struct NodeId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const NodeId&) const = default;
};

class DirectoryHandle {
 public:
  DirectoryHandle() = default;
  ~DirectoryHandle();
  DirectoryHandle(DirectoryHandle&& other) noexcept;
  DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;

  // Opens the directory at `path` for enumeration. The caller chose this
  // path, so a link in it is followed. kPermission when it exists but
  // cannot be listed.
  static suite::Status Open(const std::string& path, DirectoryHandle* out);
  // Opens `path` for use as the base of relative names only (no
  // enumeration): works on a directory that may be searched but not listed.
  static suite::Status OpenForLookup(const std::string& path, DirectoryHandle* out);
  // Opens the entry `name` of this directory for enumeration without
  // following a link: kWrongKind (ELOOP or ENOTDIR) when the entry is no
  // longer a directory.
  suite::Status OpenSubdirectory(const std::string& name, DirectoryHandle* out) const;

  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  // The directory's device and inode, read from the descriptor when it was
  // opened.
  const NodeId& Id() const { return id_; }

  // The next entry in the order the file system returns them ("." and ".."
  // included); sets *end instead at the end. A failure ends the
  // enumeration. An entry whose kind the file system does not report is
  // asked for by name without following a link.
  suite::Status Next(DirectoryEntry* out, bool* end);

  // What the file system records about the entry `name` itself (a link
  // describes itself).
  suite::Status EntryInfo(const std::string& name, FileInfo* out) const;

  void Close();

 private:
  // Opens the directory at `path` (links followed) with the open flags
  // `flags`.
  static suite::Status OpenPath(const std::string& path, int flags, DirectoryHandle* out);
  suite::Status Adopt(int fd, const std::string& context);

  int fd_ = -1;
  void* stream_ = nullptr;  // DIR* over fd_, made at the first Next
  NodeId id_;
};

}  // namespace platform
