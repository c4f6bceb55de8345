// Loading the block and node B-trees into the control structure's tables.
//
// B-tree page (512 bytes):
//   0    496  entries, packed from the start
//   496  1    cEnt    entries in use
//   499  1    cLevel  0 leaf, above 0 intermediate
//   500  1    ptype   0x80 block tree, 0x81 node tree
//   501  1    ptypeRepeat, must equal ptype
// Intermediate entry (12): key (4), child bid (4), child page offset (4).
// Block leaf entry (12): bid, ib, cb (2), cRef (2). Node leaf entry (16):
// nid, bidData, bidSub, nidParent.
#pragma once

#include "kestro_driver.h"
#include "status.h"

namespace kestro {

inline constexpr uint32_t kPageSize = 512;
inline constexpr uint8_t kBlockTreePageType = 0x80;
inline constexpr uint8_t kNodeTreePageType = 0x81;
inline constexpr uint32_t kPageEntryBytes = 496;
inline constexpr uint32_t kPageEntryCountOffset = 496;
inline constexpr uint32_t kPageLevelOffset = 499;
inline constexpr uint32_t kPageTypeOffset = 500;
inline constexpr uint32_t kPageTypeRepeatOffset = 501;
inline constexpr uint32_t kIntermediateEntrySize = 12;
inline constexpr uint32_t kChildOffsetInEntry = 8;
inline constexpr uint32_t kBlockEntrySize = 12;
inline constexpr uint32_t kNodeEntrySize = 16;

// Walks the block tree, then the node tree, from the root offsets in `ctl`.
// The first failure ends the walk of that tree; both trees are walked
// whatever happens, and the result is the later tree's failure, or the
// earlier one's, or success. What was loaded stays in the tables.
Status LoadTrees(CtlStruct* ctl);

}  // namespace kestro
