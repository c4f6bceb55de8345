#include "index_file.h"

#include "platform/file_space.h"
#include "platform/mapped_read.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace varnix {

int IndexFile::OpenForReading(const std::string& path, uint64_t mapSize, uint64_t requiredSize) {
  Abandon();
  workingCopy_.clear();
  written_ = false;
  path_ = path;
  // Never map past the end: a shorter file than asked is mapped whole, and
  // callers bound every read by Size(). No descriptor is kept open.
  int err = platform::MapForReading(path, mapSize, requiredSize, &map_);
  if (err == -1) return kFileTooShort;
  if (err) return err;
  open_ = true;
  writable_ = false;
  return 0;
}

int IndexFile::OpenForWriting(const std::string& path, uint64_t mapSize, bool create, uint64_t requiredSize,
                              const std::string& workingCopy) {
  Abandon();
  workingCopy_.clear();
  written_ = false;
  path_ = path;
  int err = 0;
  if (!create) {
    platform::FileInfo info;
    if ((err = platform::GetFileInfo(path, &info)) != 0) return err;
    if (info.sizeBytes < requiredSize) return kFileTooShort;
  }
  // A file made anew has nothing to protect, so only existing files get a
  // working copy.
  std::string target = path;
  if (!create && !workingCopy.empty()) {
    if ((err = platform::CopyFile(path, workingCopy)) != 0) return err;
    target = workingCopy;
    workingCopy_ = workingCopy;
  }
  if (create) {
    err = platform::File::OpenOrCreate(target, &file_);
    if (!err) err = file_.Truncate(0);
  } else {
    err = platform::File::OpenForUpdate(target, &file_);
  }
  if (err) {
    Abandon();
    return err;
  }
  writable_ = true;
  open_ = true;
  if ((err = Remap(mapSize)) != 0) {
    Abandon();
    return err;
  }
  // Mapping it is no change: an untouched file needs no flush, and an
  // untouched working copy is no part of a commit.
  written_ = false;
  return 0;
}

int IndexFile::Remap(uint64_t newSize) {
  if (!writable_) return EBADF;
  written_ = true;
  uint64_t oldSize = map_.Size();
  map_.Unmap();
  platform::FileInfo info;
  int err = file_.Info(&info);
  if (!err) {
    suite::Status reserved = platform::ReserveFileSpace(file_, newSize);
    if (!reserved.ok()) err = reserved.systemError() ? reserved.systemError() : EIO;
  }
  if (!err) {
    err = platform::MappedFile::MapDescriptor(file_.Descriptor(), newSize, platform::MappedFile::Mode::kReadWrite, &map_);
  }
  if (err && oldSize) {
    platform::MappedFile::MapDescriptor(file_.Descriptor(), oldSize, platform::MappedFile::Mode::kReadWrite, &map_);
  }
  return err;
}

int IndexFile::StartWorkingCopy(const std::string& workingCopy) {
  if (!writable_ || !workingCopy_.empty()) return EBADF;
  uint64_t size = map_.Size();
  if (int err = platform::CopyFile(path_, workingCopy)) {
    platform::RemoveFile(workingCopy);
    return err;
  }
  platform::File copy;
  if (int err = platform::File::OpenForUpdate(workingCopy, &copy)) {
    platform::RemoveFile(workingCopy);
    return err;
  }
  platform::MappedFile map;
  if (int err = platform::MappedFile::MapDescriptor(copy.Descriptor(), size, platform::MappedFile::Mode::kReadWrite,
                                                    &map)) {
    platform::RemoveFile(workingCopy);
    return err;
  }
  map_ = std::move(map);
  file_ = std::move(copy);
  workingCopy_ = workingCopy;
  return 0;
}

int IndexFile::Close(uint64_t finalSize) {
  if (!open_) return 0;
  map_.Unmap();
  int err = 0;
  if (writable_) {
    if (finalSize == 0) finalSize = 1;
    platform::FileInfo info;
    err = file_.Info(&info);
    // Only the size of a file nobody wrote to changes; whatever that size is
    // after a crash, the header never points past what was written.
    if (!err && info.sizeBytes != finalSize) err = file_.Truncate(finalSize);
  }
  file_.Close();
  open_ = false;
  writable_ = false;
  return err;
}

void IndexFile::Abandon() {
  map_.Unmap();
  file_.Close();
  open_ = false;
  writable_ = false;
}

}  // namespace varnix
