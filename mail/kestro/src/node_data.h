// Reading blocks and a node's data: the heap-on-node block (decoded) and the
// subnode list (internal, undecoded).
//
// Heap-on-node header:
//   0  2  ibHnpm       offset of the page map in the block
//   2  1  bSig         0xEC
//   3  1  bClientSig   0x7C table context, 0xBC property context
//   4  4  hidUserRoot  heap id of the client's root allocation
// Page map at ibHnpm: cAlloc (2), cFree (2), cAlloc+1 allocation offsets (2).
//
// Subnode list block: btype (1), cLevel (1, only 0 is read), cEnt (2), then
// cEnt entries of 12 bytes in ascending nid order: nid, bidData, bidSub.
#pragma once

#include <cstdint>

#include "common/byte_reader.h"
#include "host.h"
#include "kestro_driver.h"
#include "status.h"

namespace kestro {

inline constexpr uint32_t kHeapPageMapOffset = 0;
inline constexpr uint32_t kHeapSignatureOffset = 2;
inline constexpr uint32_t kHeapUserRootOffset = 4;
inline constexpr uint16_t kTableContextSignature = 0x7CEC;
inline constexpr uint16_t kPropertyContextSignature = 0xBCEC;
inline constexpr uint32_t kMinimumHeapBlockSize = 32;
inline constexpr uint32_t kMinimumSubnodeListSize = 16;

// Reads the block `entry` into `out` (allocated here), decoding it when asked.
Status ReadBlock(const CtlStruct* ctl, const KestroBlockEntry& entry, bool decode, HostBuffer* out);

struct SubnodeEntry {
  uint32_t nid;
  uint32_t bidData;
  uint32_t bidSub;
};

// A validated view of a subnode list block.
class SubnodeList {
 public:
  // Corruption when the block is not a leaf subnode list or its entries overrun it.
  static Status Open(const HostBuffer& block, SubnodeList* out);
  uint32_t Count() const { return count_; }
  // Entry `i` (below Count()).
  SubnodeEntry At(uint32_t i) const;
  // Exact binary search by nid.
  bool Find(uint32_t nid, SubnodeEntry* out) const;

 private:
  common::ByteReader entries_;  // exactly Count() entries
  uint32_t count_ = 0;
};

struct NodeData {
  explicit NodeData(const CtlStruct* ctl) : heap(ctl), subnodes(ctl) {}
  HostBuffer heap;      // the heap-on-node block, decoded
  HostBuffer subnodes;  // the subnode list block, empty when the node has none

  bool HasSubnodes() const { return !subnodes.Empty(); }
  // The heap's signature word (0 if the block is too short to hold one;
  // ReadNodeData never leaves such a block).
  uint16_t Signature() const {
    uint16_t signature = 0;
    return heap.Reader().PeekU16LeAt(kHeapSignatureOffset, &signature) ? signature : 0;
  }
  // Opens the subnode list; an absent list opens as empty.
  Status Subnodes(SubnodeList* out) const;
};

// Reads the node data of {bidData, bidSub}; checks the heap signature.
Status ReadNodeData(const CtlStruct* ctl, uint32_t bidData, uint32_t bidSub, NodeData* out);

}  // namespace kestro
