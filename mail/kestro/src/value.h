// Heap allocations, block lists and HNID resolution: turning a 32-bit
// reference from a property or a table row into a byte range.
//
// Heap id (HID): low four bits 0; bits 5..15 the allocation index (from 1);
// bits 16..31 the block index, which must be 0 (single-block heaps only).
// HNID: a HID, or the nid of a subnode (low four bits 0xF).
// Block list (internal block): btype (1) = 1, cLevel (1) = 1, cEnt (2),
// lcbTotal (4), then cEnt block ids of 4 bytes.
#pragma once

#include <cstdint>

#include "common/byte_reader.h"
#include "host.h"
#include "node_data.h"
#include "status.h"

namespace kestro {

inline bool IsHeapId(uint32_t hnid) { return (hnid & 0xF) == 0; }
inline bool IsSubnodeId(uint32_t hnid) { return (hnid & 0xF) == 0xF; }

// A resolved value: a view into the node's heap, or into `owned` when the
// value had to be read from its own block(s).
struct ValueRange {
  explicit ValueRange(const CtlStruct* ctl) : owned(ctl) {}
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  HostBuffer owned;
};

// The span of allocation `hid` in the node's heap block. HID 0 is the empty
// allocation; any index outside the page map or range outside the block:
// corruption.
Status HeapAllocation(const NodeData& node, uint32_t hid, const uint8_t** data, uint32_t* size);

class BlockList {
 public:
  // Corruption for an empty block, a list that is not one level deep, or ids that
  // overrun the block.
  static Status Open(const HostBuffer& block, BlockList* out);
  uint32_t Count() const { return count_; }
  uint32_t TotalBytes() const { return total_; }
  // Block id `i` (below Count()).
  uint32_t BidAt(uint32_t i) const;

 private:
  common::ByteReader bids_;  // exactly Count() ids
  uint32_t count_ = 0;
  uint32_t total_ = 0;
};

// Resolves an HNID of `node`. With `rawBlock` a value held in a block list
// yields the block list itself instead of the joined data.
Status ResolveHnid(const CtlStruct* ctl, const NodeData& node, uint32_t hnid, bool rawBlock, ValueRange* out);

}  // namespace kestro
