#include "index_file.h"

#include "platform/mapped_read.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace varnix {

int IndexFile::OpenForReading(const std::string& path, uint64_t mapSize, uint64_t requiredSize) {
  Abandon();
  path_ = path;
  // Never map past the end: a shorter file than asked is mapped whole, and
  // callers bound every read by Size(). No descriptor is kept open.
  suite::Status mapped = platform::MapForReading(path, mapSize, requiredSize, &map_);
  if (mapped.Is(suite::StatusCode::kTooShort)) return kFileTooShort;
  if (int err = mapped.systemError()) return err;
  open_ = true;
  writable_ = false;
  return 0;
}

int IndexFile::OpenForWriting(const std::string& path, uint64_t mapSize, bool create, uint64_t requiredSize,
                              const std::string& workingCopy) {
  Abandon();
  path_ = path;
  int err = 0;
  if (!create) {
    platform::FileInfo info;
    if ((err = platform::GetFileInfo(path, &info).systemError()) != 0) return err;
    if (info.sizeBytes < requiredSize) return kFileTooShort;
  }
  // A file made anew has nothing to protect, so only existing files get a
  // working copy.
  std::string target = path;
  if (!create && !workingCopy.empty()) {
    if ((err = platform::CopyFile(path, workingCopy).systemError()) != 0) return err;
    target = workingCopy;
    workingCopy_ = workingCopy;
  }
  if (create) {
    err = platform::File::OpenOrCreate(target, &file_).systemError();
    if (!err) err = file_.Truncate(0).systemError();
  } else {
    err = platform::File::OpenForUpdate(target, &file_).systemError();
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
  return 0;
}

int IndexFile::Remap(uint64_t newSize) {
  if (!writable_) return EBADF;
  uint64_t oldSize = map_.Size();
  map_.Unmap();
  platform::FileInfo info;
  int err = file_.Info(&info).systemError();
  if (!err && info.sizeBytes < newSize) err = file_.Truncate(newSize).systemError();
  if (!err) {
    err = platform::MappedFile::MapDescriptor(file_.Descriptor(), newSize, platform::MappedFile::Mode::kReadWrite, &map_)
              .systemError();
  }
  if (err && oldSize) {
    (void)platform::MappedFile::MapDescriptor(file_.Descriptor(), oldSize, platform::MappedFile::Mode::kReadWrite, &map_);
  }
  return err;
}

int IndexFile::Close(uint64_t finalSize) {
  if (!open_) return 0;
  map_.Unmap();
  int err = 0;
  if (writable_) {
    if (finalSize == 0) finalSize = 1;
    if (workingCopy_.empty()) {
      err = file_.Truncate(finalSize).systemError();
    } else {
      // Written over the original in place, never emptied first, so readers
      // that have the original mapped never see it shorter than before.
      (void)file_.Truncate(finalSize);
      platform::File original;
      err = platform::File::OpenOrCreate(path_, &original).systemError();
      std::vector<unsigned char> buffer(1 << 20);
      for (uint64_t done = 0; !err && done < finalSize;) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), finalSize - done));
        size_t got = 0;
        err = file_.ReadFullyAt(done, buffer.data(), n, &got).systemError();
        if (err || got != n) {
          if (!err) err = EIO;
          break;
        }
        err = original.WriteAt(done, buffer.data(), n).systemError();
        done += n;
      }
      if (!err) err = original.Truncate(finalSize).systemError();
      file_.Close();
      if (!err) (void)platform::RemoveFile(workingCopy_);
    }
  }
  file_.Close();
  open_ = false;
  writable_ = false;
  workingCopy_.clear();
  return err;
}

void IndexFile::Abandon() {
  map_.Unmap();
  file_.Close();
  open_ = false;
  writable_ = false;
  workingCopy_.clear();
}

}  // namespace varnix
