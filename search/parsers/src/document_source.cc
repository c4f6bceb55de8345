#include "document_source.h"

#include <cerrno>
#include <limits>

#include "failure_log.h"
#include "platform/file.h"
#include "platform/file_info.h"

namespace parsers {

namespace {

int MapRegularFile(const std::string& path, platform::MappedFile* out) {
  platform::File file;
  // Opened without touching the access time and without waiting on a FIFO.
  int error = platform::File::OpenForReading(path, &file).systemError();
  if (error != 0) return error;
  platform::FileInfo info;
  error = file.Info(&info).systemError();
  if (error != 0) return error;
  if (info.kind == platform::FileKind::kDirectory) return EISDIR;
  if (info.kind != platform::FileKind::kRegular) return ENODEV;
  if (info.sizeBytes == 0) return EINVAL;  // nothing to map
  if (info.sizeBytes > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return EFBIG;
  return platform::MappedFile::MapDescriptor(file.Descriptor(), info.sizeBytes,
                                             platform::MappedFile::Mode::kReadOnly, out)
      .systemError();
}

}  // namespace

int DocumentSource::MapFile(const char* name) {
  Forget();
  std::string path = name;
  platform::MappedFile map;
  int error = MapRegularFile(path, &map);
  if (error != 0) {
    LogOpenFailure(error, path);
    return error;
  }
  map_ = std::move(map);
  path_ = std::move(path);
  data_ = map_.Data();
  size_ = static_cast<int32_t>(map_.Size());
  mapped_ = true;
  return 0;
}

void DocumentSource::BindBuffer(const char* buffer, int length) {
  Forget();
  data_ = reinterpret_cast<const unsigned char*>(buffer);
  size_ = length;
  mapped_ = false;
}

void DocumentSource::ReleaseMapped() {
  if (mapped_) Forget();
}

void DocumentSource::Forget() {
  map_.Unmap();
  path_.clear();
  data_ = nullptr;
  size_ = 0;
  mapped_ = false;
}

int DocumentSource::CompareLastWrite(int64_t fileTime) const {
  if (!IsMappedFile()) return 0;
  platform::FileInfo info;
  if (!platform::GetFileInfo(path_, &info).ok()) return 0;
  if (fileTime < info.lastWriteTime) return -1;
  return fileTime > info.lastWriteTime ? 1 : 0;
}

}  // namespace parsers
