#include "index_file.h"

#include "platform/file_info.h"
#include "platform/file_space.h"
#include "platform/mapped_read.h"
#include "status_errno.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace varnix {

namespace {

// The open descriptor must be a regular file of an accepted size.
int CheckOpened(const platform::File& file, uint64_t requiredSize, uint64_t largestSize) {
  platform::FileInfo info;
  if (int err = file.Info(&info).systemError()) return err;
  if (info.kind != platform::FileKind::kRegular) return info.kind == platform::FileKind::kDirectory ? EISDIR : ENODEV;
  if (info.sizeBytes < requiredSize) return kFileTooShort;
  if (info.sizeBytes > largestSize) return kFileTooLong;
  return 0;
}

}  // namespace

int IndexFile::OpenForReading(const std::string& path, uint64_t mapSize, uint64_t requiredSize,
                              uint64_t largestSize) {
  Abandon();
  workingCopy_.clear();
  written_ = false;
  path_ = path;
  // Never map past the end: a shorter file than asked is mapped whole, and
  // callers bound every read by Size(). No descriptor is kept open.
  uint64_t size = 0;
  suite::Status mapped = platform::MapForReading(path, mapSize, requiredSize, &map_, &size);
  if (mapped.Is(suite::StatusCode::kTooShort)) return kFileTooShort;
  if (int err = mapped.systemError()) return err;
  if (size > largestSize) {
    map_.Unmap();
    return kFileTooLong;
  }
  open_ = true;
  writable_ = false;
  return 0;
}

int IndexFile::OpenForWriting(const std::string& path, uint64_t mapSize, bool create, uint64_t requiredSize,
                              const std::string& workingCopy, uint64_t largestSize) {
  Abandon();
  workingCopy_.clear();
  written_ = false;
  path_ = path;
  // The file itself is opened and checked first, also when a working copy
  // is mapped: a link, FIFO or device in its place is never copied or used.
  int err = (create ? platform::File::OpenOrCreate(path, &file_) : platform::File::OpenForUpdate(path, &file_))
                .systemError();
  if (!err) err = CheckOpened(file_, create ? 0 : requiredSize, create ? UINT64_MAX : largestSize);
  if (!err && create) err = file_.Truncate(0).systemError();
  // A file made anew has nothing to protect, so only existing files get a
  // working copy. A stale name in the copy's place (a link, say) goes first.
  if (!err && !create && !workingCopy.empty()) {
    file_.Close();
    (void)platform::RemoveFile(workingCopy);
    if ((err = platform::CopyFile(path, workingCopy).systemError()) == 0) {
      workingCopy_ = workingCopy;
      err = platform::File::OpenForUpdate(workingCopy, &file_).systemError();
      if (!err) err = CheckOpened(file_, 0, UINT64_MAX);
    }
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
  int err = ErrnoOf(platform::ReserveFileSpace(file_, newSize));
  if (!err) {
    err = platform::MappedFile::MapDescriptor(file_.Descriptor(), newSize, platform::MappedFile::Mode::kReadWrite, &map_)
              .systemError();
  }
  if (err && oldSize) {
    (void)platform::MappedFile::MapDescriptor(file_.Descriptor(), oldSize, platform::MappedFile::Mode::kReadWrite, &map_);
  }
  return err;
}

int IndexFile::StartWorkingCopy(const std::string& workingCopy) {
  if (!writable_ || !workingCopy_.empty()) return EBADF;
  uint64_t size = map_.Size();
  if (int err = platform::CopyFile(path_, workingCopy).systemError()) {
    (void)platform::RemoveFile(workingCopy);
    return err;
  }
  platform::File copy;
  if (int err = platform::File::OpenForUpdate(workingCopy, &copy).systemError()) {
    (void)platform::RemoveFile(workingCopy);
    return err;
  }
  platform::MappedFile map;
  if (int err = platform::MappedFile::MapDescriptor(copy.Descriptor(), size, platform::MappedFile::Mode::kReadWrite,
                                                    &map)
                    .systemError()) {
    (void)platform::RemoveFile(workingCopy);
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
    err = file_.Info(&info).systemError();
    // Only the size of a file nobody wrote to changes; whatever that size is
    // after a crash, the header never points past what was written.
    if (!err && info.sizeBytes != finalSize) err = file_.Truncate(finalSize).systemError();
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
