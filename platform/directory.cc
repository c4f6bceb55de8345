#include "platform/directory.h"

#include <dirent.h>
#include <fnmatch.h>

#include <cerrno>

#include "platform/dirent_kind.h"
#include "platform/fault_injection.h"
#include "platform/system_status.h"

namespace platform {

DirectoryReader::~DirectoryReader() {
  if (dir_) closedir(static_cast<DIR*>(dir_));
}

DirectoryReader::DirectoryReader(DirectoryReader&& other) noexcept
    : dir_(other.dir_), path_(std::move(other.path_)) {
  other.dir_ = nullptr;
}

DirectoryReader& DirectoryReader::operator=(DirectoryReader&& other) noexcept {
  if (this != &other) {
    if (dir_) closedir(static_cast<DIR*>(dir_));
    dir_ = other.dir_;
    path_ = std::move(other.path_);
    other.dir_ = nullptr;
  }
  return *this;
}

suite::Status DirectoryReader::Open(const std::string& path, DirectoryReader* out) {
  if (int e = FaultAt(FaultPoint::kOpen)) return SystemStatus(e, "open directory", path);
  DIR* dir = opendir(path.c_str());
  if (!dir) return SystemStatus(errno, "open directory", path);
  DirectoryReader reader;
  reader.dir_ = dir;
  reader.path_ = path;
  *out = std::move(reader);
  return suite::Status::Ok();
}

suite::Status DirectoryReader::Next(DirectoryEntry* out) {
  if (!dir_) return SystemStatus(EBADF, "read directory", path_);
  if (int e = FaultAt(FaultPoint::kRead)) return SystemStatus(e, "read directory", path_);
  errno = 0;
  struct dirent* e = readdir(static_cast<DIR*>(dir_));
  if (!e) {
    if (errno != 0) return SystemStatus(errno, "read directory", path_);
    return suite::Status::EndOfData("");  // the end: no text to build
  }
  out->name = e->d_name;
  out->kind = KindOfDirent(e->d_type);
  if (out->kind == FileKind::kOther) {
    // Some file systems leave d_type unknown; ask for the entry itself.
    FileInfo info;
    out->kind = GetLinkInfo(path_ + "/" + out->name, &info).ok() ? info.kind : FileKind::kOther;
  }
  return suite::Status::Ok();
}

bool WildcardMatch(const char* pattern, const char* name) {
  return fnmatch(pattern, name, 0) == 0;
}

}  // namespace platform
