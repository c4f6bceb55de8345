#include "searcher/identify_file.h"

#include <cstdio>
#include <memory>

#include "common/md5.h"
#include "platform/entry_file.h"
#include "platform/file.h"
#include "searcher/identifier.h"
#include "searcher/type_codes.h"

namespace searcher {
namespace {

constexpr char kBaseDirectory[] = ".";

// With the digest wanted the whole file is read anyway, so the system is
// asked for large chunks; for the type alone it is asked block by block, so
// reading stops at the block in which the engine decides.
constexpr size_t kDigestReadChunkBytes = 64 * 1024;

// Hands out the file's bytes in 1024-byte blocks exactly as reading 1024
// bytes at a time would (full blocks, then one short block at the end, or an
// empty one when the file ends on a block boundary), while asking the system
// for `chunkBytes` (a multiple of the block size) at a time. A read error
// ends the blocks like the end of the file and is remembered: what was read
// is then not the file, and no digest or type may be given for it.
// `ReadFn(buffer, length, &got)` returns false on an error.
template <typename ReadFn>
class BlockReader {
 public:
  // The chunk is not cleared first: only bytes the system filled are handed out.
  BlockReader(ReadFn read, size_t chunkBytes)
      : read_(read), chunk_(std::make_unique_for_overwrite<unsigned char[]>(chunkBytes)), chunkBytes_(chunkBytes) {}

  // Returns the next block and its length; *last is set for the final one.
  const unsigned char* Next(size_t* length, bool* last) {
    if (position_ == filled_ && !atEnd_) Refill();
    const size_t available = filled_ - position_;
    const unsigned char* block = chunk_.get() + position_;
    *length = available < kBlockBytes ? available : kBlockBytes;
    position_ += *length;
    *last = *length < kBlockBytes;  // a full block is followed by at least an empty one
    return block;
  }

  bool Failed() const { return failed_; }

 private:
  void Refill() {
    filled_ = 0;
    position_ = 0;
    while (filled_ < chunkBytes_) {
      size_t got = 0;
      if (!read_(chunk_.get() + filled_, chunkBytes_ - filled_, &got)) failed_ = true;
      if (got == 0) {
        atEnd_ = true;
        break;
      }
      filled_ += got;
    }
  }

  ReadFn read_;
  std::unique_ptr<unsigned char[]> chunk_;
  size_t chunkBytes_;
  size_t filled_ = 0;
  size_t position_ = 0;
  bool atEnd_ = false;
  bool failed_ = false;
};

// One pass over an open regular file; `pathForOthers` names it for the
// plug-in and the kit, which open it themselves. `close` is called once the
// file is read, before they do. Returns 0, or 1 after a read error.
template <typename ReadFn, typename CloseFn>
int IdentifyReadable(ReadFn read, CloseFn close, const std::string& pathForOthers, bool wantDigest, bool wantType,
                     char digest[kDigestTextBytes], uint32_t* typeCode, bool* encrypted, uint64_t fileSize,
                     Identifier& identifier) {
  common::Md5 md5;
  int32_t type = kEngineFeedMore;
  BlockReader<ReadFn> reader(read, wantDigest ? kDigestReadChunkBytes : kBlockBytes);
  bool atEnd = false;
  while (!atEnd) {
    size_t n = 0;
    const unsigned char* block = reader.Next(&n, &atEnd);
    if (wantDigest) md5.Update(block, n);
    // The last read may bring no bytes; it is still fed.
    if (wantType && type == kEngineFeedMore) type = identifier.FeedBlock(block, n, fileSize);
    if (!wantDigest && type != kEngineFeedMore) break;
  }
  close();
  if (reader.Failed()) return 1;
  if (wantDigest) {
    unsigned char bytes[common::Md5::kDigestBytes];
    md5.Final(bytes);
    for (size_t i = 0; i < sizeof bytes; ++i) std::snprintf(digest + 2 * i, 3, "%.2x", bytes[i]);
  }
  if (wantType) {
    *typeCode = static_cast<uint32_t>(type);
    if (type == kEngineFeedMore || type == kEngineAllRejected) {
      *typeCode = identifier.IdentifyWhole(pathForOthers, encrypted);
    }
  }
  return 0;
}

}  // namespace

int IdentifyFile(const std::string& path, bool wantDigest, bool wantType, char digest[kDigestTextBytes],
                 uint32_t* typeCode, bool* encrypted, uint64_t fileSize, const SignatureTestFn* tests) {
  if (!wantDigest && !wantType) return 0;
  *encrypted = false;
  Identifier identifier(kBaseDirectory, tests);

  platform::File file;
  if (!platform::File::OpenForReading(path, &file).ok()) return 1;
  platform::FileInfo info;
  if (!file.Info(&info).ok() || info.kind != platform::FileKind::kRegular) return 1;
  const auto read = [&file](void* buffer, size_t length, size_t* got) { return file.Read(buffer, length, got).ok(); };
  return IdentifyReadable(read, [&file] { file.Close(); }, path, wantDigest, wantType, digest, typeCode, encrypted,
                          fileSize, identifier);
}

int IdentifyEntryFile(platform::EntryFile& file, const std::string& pathForOthers, char digest[kDigestTextBytes],
                      uint32_t* typeCode, bool* encrypted, const SignatureTestFn* tests) {
  *encrypted = false;
  if (!file.IsOpen() || file.Info().kind != platform::FileKind::kRegular) return 1;
  Identifier identifier(kBaseDirectory, tests);
  const auto read = [&file](void* buffer, size_t length, size_t* got) { return file.Read(buffer, length, got).ok(); };
  // The plug-in and the kit open the file by the path to this descriptor,
  // so it stays open until they are done.
  return IdentifyReadable(read, [] {}, pathForOthers, true, true, digest, typeCode, encrypted, file.Info().sizeBytes,
                          identifier);
}

}  // namespace searcher
