// The block and node tables: flat arrays of B-tree leaf entries, sorted by
// id, owned by the control structure. Every lookup is an exact binary search.
#pragma once

#include <cstdint>

#include "kestro_driver.h"
#include "status.h"

namespace kestro {

inline constexpr uint32_t kInitialTableCapacity = 48;
inline constexpr uint32_t kRootFolderNid = 0x122;

// Bit 0 of a block id is ignored by every lookup; bit 1 marks an internal
// block (block list or subnode list), which is never decoded.
inline constexpr uint32_t LookupBid(uint32_t bid) { return bid & ~1u; }
inline constexpr bool IsInternalBid(uint32_t bid) { return (bid & 2u) != 0; }

// The block entry for `bid` (bit 0 cleared), or null.
const KestroBlockEntry* FindBlock(const CtlStruct* ctl, uint32_t bid);
// The index of the node `nid` in the node table, or -1.
int64_t FindNode(const CtlStruct* ctl, uint32_t nid);

// Makes room for `newCount` entries: the capacity starts at 48 and doubles
// until it covers the new count. Out of memory when allocation fails (table unchanged).
Status ReserveBlocks(CtlStruct* ctl, uint64_t newCount);
Status ReserveNodes(CtlStruct* ctl, uint64_t newCount);

// Inserts `entry` at its place in ascending nid order (the nid must be absent).
Status InsertNode(CtlStruct* ctl, const KestroNodeEntry& entry);

// Releases both tables and zeroes their capacities and counts.
void ReleaseTables(CtlStruct* ctl);

}  // namespace kestro
