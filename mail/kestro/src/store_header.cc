/*
 * Checks that an open file is a store of this format and loads the header fields that later reads
 * depend on. RecognizeStore goes only through the host's seek, read and tell callbacks and writes
 * nothing into the control structure. ReadStoreHeader reads the same first 478 bytes through
 * ReadAt and copies the node and block B-tree root offsets and the encoding method into the
 * control structure, so it must run before any tree or block is read.
 */
#include "store_header.h"

#include "common/byte_reader.h"
#include "host.h"

namespace kestro {

namespace {
// Origins passed to the host's seek callback: counted from the start and from the end of the file.
constexpr int kOriginStart = 0;
constexpr int kOriginEnd = 2;
}  // namespace

Status RecognizeStore(const CtlStruct* ctl) {
  uint8_t header[kHeaderBytesRead];
  if (ctl->seekWithOrigin(ctl->fileHandle, 0, kOriginStart) != 0) return IoError("seek or tell");
  if (ctl->read(header, 1, sizeof header, ctl->fileHandle) != sizeof header) {
    return Fail(StatusCode::kTooShort, "header");
  }
  const common::ByteReader reader(header, sizeof header);
  uint32_t magic = 0;
  uint32_t fileEof = 0;
  if (!reader.PeekU32LeAt(kMagicOffset, &magic) || magic != kStoreMagic) return NotAStore("header");
  if (!reader.PeekU32LeAt(kFileEofOffset, &fileEof)) return NotAStore("header");
  // The position moves to ibFileEof and then to the end, and tell at the end gives the real size
  // that is compared below.
  if (ctl->seekWithOrigin(ctl->fileHandle, fileEof, kOriginStart) != 0) return IoError("seek or tell");
  if (ctl->seekWithOrigin(ctl->fileHandle, 0, kOriginEnd) != 0) return IoError("seek or tell");
  const int64_t size = ctl->tell(ctl->fileHandle);
  if (size < 0) return IoError("seek or tell");
  // Compared at full width: a file 4 GiB larger than ibFileEof is not a match.
  return static_cast<uint64_t>(size) == fileEof ? Status::Ok() : NotAStore("file size");
}

Status ReadStoreHeader(CtlStruct* ctl) {
  uint8_t header[kHeaderBytesRead];
  const Status status = ReadAt(ctl, 0, header, sizeof header, StatusCode::kTooShort);
  if (!status.ok()) return status;
  const common::ByteReader reader(header, sizeof header);
  uint32_t nodeTreeRoot = 0;
  uint32_t blockTreeRoot = 0;
  uint8_t encodingMethod = 0;
  if (!reader.PeekU32LeAt(kNodeTreeRootOffset, &nodeTreeRoot) ||
      !reader.PeekU32LeAt(kBlockTreeRootOffset, &blockTreeRoot) ||
      !reader.PeekU8At(kCryptMethodOffset, &encodingMethod)) {
    return Fail(StatusCode::kTooShort, "header");  // the offsets lie inside the bytes read: not reached
  }
  ctl->nodeTreeRoot = nodeTreeRoot;
  ctl->blockTreeRoot = blockTreeRoot;
  ctl->encodingMethod = encodingMethod;
  return Status::Ok();
}

}  // namespace kestro
