// Enumerating the entries of one directory, in the order the file system
// returns them. "." and ".." are included, as the system gives them.
//
// Conventions: Open returns Status::Ok() or the errno in systemError() with
// the context "open directory <path>". Next returns Status::Ok() with the
// next entry, StatusCode::kEndOfData (systemError() 0) after the last one,
// or the errno of a failed enumeration ("read directory <path>"); so
// `while (reader.Next(&entry).ok())` visits every entry and stops at the end
// or at an error. Opening is fault point kOpen, each Next kRead.
#pragma once

#include <string>

#include "common/status.h"
#include "platform/file_info.h"

namespace platform {

struct DirectoryEntry {
  std::string name;
  // The entry's own kind: a symbolic link is reported as kSymlink, never as
  // what it points to.
  FileKind kind = FileKind::kOther;
};

class DirectoryReader {
 public:
  DirectoryReader() = default;
  ~DirectoryReader();
  DirectoryReader(DirectoryReader&& other) noexcept;
  DirectoryReader& operator=(DirectoryReader&& other) noexcept;
  DirectoryReader(const DirectoryReader&) = delete;
  DirectoryReader& operator=(const DirectoryReader&) = delete;

  static suite::Status Open(const std::string& path, DirectoryReader* out);
  suite::Status Next(DirectoryEntry* out);

 private:
  void* dir_ = nullptr;  // DIR*
  std::string path_;
};

// Shell-style wildcard match ('*' and '?') of a whole name.
bool WildcardMatch(const char* pattern, const char* name);

}  // namespace platform
