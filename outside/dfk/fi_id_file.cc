// FIIdFileEx: the kit's identification call. The magic database names the
// data's media type; the kit then refines a few answers the database leaves
// coarse (mbox folders, the legacy Office binaries) and maps the media type
// to its published 16-bit identifier.
#include <magic.h>

#include <cstring>
#include <memory>
#include <string>

#include "outside/dfk/compound_document.h"
#include "outside/dfk/dfkfi.h"
#include "outside/dfk/file_id_table.h"
#include "outside/dfk/mbox_line.h"
#include "platform/file.h"

namespace dfk {
namespace {

constexpr size_t kMboxProbeBytes = 1024;
// Binary DXF drawings begin with this sentinel (22 bytes); the magic
// database does not know them.
constexpr char kBinaryDxfSentinel[] = "AutoCAD Binary DXF\r\n\x1a";
constexpr size_t kBinaryDxfSentinelBytes = sizeof kBinaryDxfSentinel;  // with the NUL that follows 0x1A

uint32_t g_loadCount = 0;

struct MagicCloser {
  void operator()(magic_set* m) const { magic_close(m); }
};

// The database is loaded at the first call and kept for the process: loading
// it costs far more than identifying one file.
magic_set* Magic() {
  static std::unique_ptr<magic_set, MagicCloser> magic = [] {
    ++g_loadCount;
    std::unique_ptr<magic_set, MagicCloser> m(magic_open(MAGIC_MIME_TYPE | MAGIC_ERROR));
    if (m && magic_load(m.get(), nullptr) != 0) m.reset();
    return m;
  }();
  return magic.get();
}

class FileSource : public ByteSource {
 public:
  FileSource(platform::File& file, uint64_t size) : file_(file), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* buffer, size_t length) const override {
    size_t got = 0;
    return file_.ReadFullyAt(offset, buffer, length, &got).ok() && got == length;
  }

 private:
  platform::File& file_;
  uint64_t size_;
};

bool IsBinaryDxf(platform::File& file) {
  char head[kBinaryDxfSentinelBytes];
  size_t got = 0;
  return file.ReadFullyAt(0, head, sizeof head, &got).ok() && got == sizeof head &&
         std::memcmp(head, kBinaryDxfSentinel, sizeof head) == 0;
}

std::string RefineMediaType(std::string mediaType, platform::File& file, uint64_t size) {
  if (mediaType == "application/octet-stream" && IsBinaryDxf(file)) return "image/x-dxf-binary";
  if (mediaType.rfind("text/", 0) == 0 || mediaType == "message/rfc822") {
    unsigned char head[kMboxProbeBytes];
    size_t n = 0;
    if (file.ReadFullyAt(0, head, sizeof head, &n).ok() && n > 0 && StartsWithMboxSeparator(head, n))
      return "application/mbox";
    return mediaType;
  }
  if (mediaType == "application/x-ole-storage" || mediaType == "application/CDFV2" ||
      mediaType == "application/vnd.ms-office") {
    switch (ClassifyCompoundDocument(FileSource(file, size))) {
      case CompoundKind::kWord: return "application/msword";
      case CompoundKind::kExcel: return "application/vnd.ms-excel";
      case CompoundKind::kPowerPoint: return "application/vnd.ms-powerpoint";
      default: return mediaType;
    }
  }
  return mediaType;
}

void CopyToScratch(const std::string& text, char* scratch, uint32_t scratchSize) {
  if (!scratch) return;
  size_t n = text.size() < scratchSize ? text.size() : scratchSize;
  std::memcpy(scratch, text.data(), n);
  scratch[n] = '\0';
}

uint16_t Identify(uint32_t pathType, const char* path, uint32_t flags, uint16_t* fileId, char* scratch,
                  uint32_t scratchSize) {
  if (pathType != FI_PATH_TYPE_BYTES || !path || !fileId || flags != 0) return FI_ERR_ARGUMENT;
  magic_set* magic = Magic();
  if (!magic) return FI_ERR_NO_DATABASE;
  // The kit opens the file itself, read-only and without touching its access
  // time, and hands the descriptor to the database.
  platform::File file;
  if (!platform::File::OpenForReading(path, &file).ok()) return FI_ERR_OPEN;
  platform::FileInfo info;
  if (!file.Info(&info).ok()) return FI_ERR_OPEN;
  if (info.kind != platform::FileKind::kRegular) return FI_ERR_NOT_REGULAR;
  const char* named = magic_descriptor(magic, file.Descriptor());
  if (!named) return FI_ERR_UNKNOWN_TYPE;
  const std::string mediaType = RefineMediaType(named, file, info.sizeBytes);
  CopyToScratch(mediaType, scratch, scratchSize);
  uint16_t id = 0;
  if (!FileIdForMediaType(mediaType, &id)) return FI_ERR_UNKNOWN_TYPE;
  *fileId = id;
  return FI_OK;
}

}  // namespace
}  // namespace dfk

extern "C" SUITE_EXPORT uint16_t FIIdFileEx(uint32_t pathType, const char* path, uint32_t flags, uint16_t* fileId,
                                          char* scratch, uint32_t scratchSize) {
  try {
    return dfk::Identify(pathType, path, flags, fileId, scratch, scratchSize);
  } catch (...) {
    return FI_ERR_UNKNOWN_TYPE;
  }
}

extern "C" SUITE_EXPORT uint32_t FIMagicLoadCount(void) { return dfk::g_loadCount; }
