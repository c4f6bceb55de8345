#include "store_header.h"

#include "common/byte_reader.h"
#include "host.h"

namespace kestro {

namespace {
constexpr int kOriginStart = 0;
constexpr int kOriginEnd = 2;
}  // namespace

Status RecognizeStore(const CtlStruct* ctl) {
  uint8_t header[kHeaderBytesRead];
  if (ctl->seekWithOrigin(ctl->fileHandle, 0, kOriginStart) != 0) return kIoError;
  if (ctl->read(header, 1, sizeof header, ctl->fileHandle) != sizeof header) return kShortRead;
  const common::ByteReader reader(header, sizeof header);
  uint32_t magic = 0;
  uint32_t fileEof = 0;
  if (!reader.PeekU32LeAt(kMagicOffset, &magic) || magic != kStoreMagic) return kNotAStore;
  if (!reader.PeekU32LeAt(kFileEofOffset, &fileEof)) return kNotAStore;
  if (ctl->seekWithOrigin(ctl->fileHandle, fileEof, kOriginStart) != 0) return kIoError;
  if (ctl->seekWithOrigin(ctl->fileHandle, 0, kOriginEnd) != 0) return kIoError;
  const int64_t size = ctl->tell(ctl->fileHandle);
  if (size < 0) return kIoError;
  // Compared at full width: a file 4 GiB larger than ibFileEof is not a match.
  return static_cast<uint64_t>(size) == fileEof ? kOk : kNotAStore;
}

Status ReadStoreHeader(CtlStruct* ctl) {
  uint8_t header[kHeaderBytesRead];
  const Status status = ReadAt(ctl, 0, header, sizeof header, kShortRead);
  if (status != kOk) return status;
  const common::ByteReader reader(header, sizeof header);
  uint32_t nodeTreeRoot = 0;
  uint32_t blockTreeRoot = 0;
  uint8_t encodingMethod = 0;
  if (!reader.PeekU32LeAt(kNodeTreeRootOffset, &nodeTreeRoot) ||
      !reader.PeekU32LeAt(kBlockTreeRootOffset, &blockTreeRoot) ||
      !reader.PeekU8At(kCryptMethodOffset, &encodingMethod)) {
    return kShortRead;  // the offsets lie inside the bytes read: not reached
  }
  ctl->nodeTreeRoot = nodeTreeRoot;
  ctl->blockTreeRoot = blockTreeRoot;
  ctl->encodingMethod = encodingMethod;
  return kOk;
}

}  // namespace kestro
