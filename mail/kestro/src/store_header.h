// The file header of a 32-bit personal-folders store. Only the first 478
// bytes are read. Offsets (little-endian):
//   0    4  dwMagic        "!BDN" (0x4E444221)
//   168  4  ibFileEof      size of the file (root structure)
//   188  4  BREFNBT.ib     file offset of the node B-tree root page
//   196  4  BREFBBT.ib     file offset of the block B-tree root page
//   461  1  bCryptMethod   0 plain, 1 permutation, other values unreadable
#pragma once

#include <cstdint>

#include "kestro_driver.h"
#include "status.h"

namespace kestro {

inline constexpr uint32_t kHeaderBytesRead = 478;
inline constexpr uint32_t kStoreMagic = 0x4E444221;
inline constexpr uint32_t kMagicOffset = 0;
inline constexpr uint32_t kFileEofOffset = 168;
inline constexpr uint32_t kNodeTreeRootOffset = 188;
inline constexpr uint32_t kBlockTreeRootOffset = 196;
inline constexpr uint32_t kCryptMethodOffset = 461;

// 0 when the file is a store of this format (magic, and ibFileEof equal to
// the file's size); else an I/O error, too short or not recognised. Stateless.
Status RecognizeStore(const CtlStruct* ctl);

// Reads the header and stores the root offsets and encoding method in the
// control structure; an I/O error or too short when the header cannot be read.
Status ReadStoreHeader(CtlStruct* ctl);

}  // namespace kestro
