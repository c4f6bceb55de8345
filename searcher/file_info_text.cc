#include "searcher/file_info_text.h"

#include <cinttypes>
#include <cstdio>

#include "platform/file_info.h"
#include "platform/file_time.h"

namespace searcher {

namespace {

std::string FormatInfo(int64_t created, int64_t accessed, int64_t written, int64_t size) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer,
                " TimeCreated=\"%" PRId64 "\" TimeLastAccessed=\"%" PRId64 "\" TimeLastModified=\"%" PRId64
                "\" FileSizeAllocated=\"%" PRId64 "\" FileSizeReal=\"%" PRId64 "\"",
                created, accessed, written, size, size);
  return buffer;
}

int Describe(const platform::FileInfo& info, std::string* text, uint64_t* sizeBytes) {
  *text = FileInfoText(info);
  *sizeBytes = info.sizeBytes;
  return 0;
}

}  // namespace

std::string FileInfoText(const platform::FileInfo& info) {
  return FormatInfo(platform::FileTimeToUnixMillis(info.creationTime),
                    platform::FileTimeToUnixMillis(info.lastAccessTime),
                    platform::FileTimeToUnixMillis(info.lastWriteTime), static_cast<int64_t>(info.sizeBytes));
}

int ReadFileInfo(const std::string& path, std::string* text, uint64_t* sizeBytes) {
  platform::FileInfo info;
  if (int err = platform::GetFileInfo(path, &info).systemError()) return err;
  return Describe(info, text, sizeBytes);
}

int ReadLinkInfo(const std::string& path, std::string* text, uint64_t* sizeBytes) {
  platform::FileInfo info;
  if (int err = platform::GetLinkInfo(path, &info).systemError()) return err;
  return Describe(info, text, sizeBytes);
}

std::string UnknownFileInfoText() { return FormatInfo(-1, -1, -1, -1); }

}  // namespace searcher
