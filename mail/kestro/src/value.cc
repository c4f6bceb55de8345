/*
 * Turns property references into byte ranges. ResolveHnid either points into the node's heap block
 * through HeapAllocation, or reads the subnode's data block, or, for a block list, opens the list
 * and joins its blocks into one buffer. Heap values point into the node's heap bytes, while data
 * read from blocks lives in the ValueRange's own buffer.
 */
#include "value.h"

#include "common/byte_reader.h"
#include "permutation_decode.h"
#include "tables.h"

namespace kestro {

namespace {
constexpr uint32_t kPageMapHeaderSize = 4;
constexpr uint32_t kBlockListHeaderSize = 8;
constexpr uint8_t kBlockListType = 1;

// Reads the blocks of `list` one after the other into one buffer. The sizes
// are summed from the block table first, so a damaged lcbTotal can neither
// cause a huge allocation nor leave bytes of the buffer unwritten.
Status JoinBlockList(const CtlStruct* ctl, const BlockList& list, ValueRange* out) {
  uint64_t total = 0;
  for (uint32_t i = 0; i < list.Count(); ++i) {
    const uint32_t bid = list.BidAt(i);
    // Every id is checked and every block found before anything is allocated, so a failure here
    // leaves `out` without a buffer.
    if (IsInternalBid(bid)) return Damaged("heap");  // a second level of lists
    const KestroBlockEntry* entry = FindBlock(ctl, bid);
    if (!entry) return Unknown("block");
    total += entry->cb;
  }
  // After this check the total fits the 32-bit lcbTotal, so the 32-bit offset `at` cannot wrap.
  if (total != list.TotalBytes()) return Damaged("heap");
  Status status = out->owned.Allocate(total);
  if (!status.ok()) return status;
  uint32_t at = 0;
  for (uint32_t i = 0; i < list.Count(); ++i) {
    const KestroBlockEntry* entry = FindBlock(ctl, list.BidAt(i));
    status = ReadAt(ctl, entry->ib, out->owned.Data() + at, entry->cb, StatusCode::kIoError);
    if (status.ok()) status = DecodeBlock(ctl->encodingMethod, out->owned.Data() + at, entry->cb);
    // On a failed read or decode the partly filled buffer is released, and the value range is left
    // without a buffer.
    if (!status.ok()) {
      out->owned.Release();
      return status;
    }
    at += entry->cb;
  }
  out->data = out->owned.Data();
  out->size = at;
  return Status::Ok();
}

}  // namespace

Status HeapAllocation(const NodeData& node, uint32_t hid, const uint8_t** data, uint32_t* size) {
  *data = nullptr;
  *size = 0;
  if (hid == 0) return Status::Ok();
  if ((hid >> 16) != 0) return Damaged("heap");  // heaps of more than one block are not read
  // Example: HID 0x40 has index (0x40 >> 5) & 0x7FF = 2, so its bytes run from offset entry 1 to
  // offset entry 2.
  const uint32_t index = (hid >> 5) & 0x7FF;
  if (index == 0) return Damaged("heap");
  const common::ByteReader heap = node.heap.Reader();
  uint16_t pageMap, allocations;
  if (!heap.PeekU16LeAt(kHeapPageMapOffset, &pageMap)) return Damaged("heap");
  // The page map's offset comes from the heap itself, so its 4-byte header must lie inside the
  // block before the allocation count is read from its start.
  if (!heap.Contains(pageMap, kPageMapHeaderSize) || !heap.PeekU16LeAt(pageMap, &allocations)) return Damaged("heap");
  if (index > allocations) return Damaged("heap");
  // Offsets index-1 and index must both lie inside the block.
  const uint64_t offsets = uint64_t{pageMap} + kPageMapHeaderSize;
  uint16_t start, end;
  // Entry i of the offset array sits at pageMap + 4 + 2i; for index 2 that is pageMap + 6 and
  // pageMap + 8.
  if (!heap.PeekU16LeAt(offsets + (index - 1) * 2, &start) || !heap.PeekU16LeAt(offsets + index * 2, &end)) {
    return Damaged("heap");
  }
  if (start > end || !heap.Contains(start, end - start)) return Damaged("heap");
  *data = heap.Data() + start;
  *size = uint32_t{end} - start;
  return Status::Ok();
}

Status BlockList::Open(const HostBuffer& block, BlockList* out) {
  *out = BlockList();
  common::ByteReader reader = block.Reader();
  uint8_t type, level;
  uint16_t count;
  uint32_t total;
  if (!reader.ReadU8(&type) || !reader.ReadU8(&level) || !reader.ReadU16Le(&count) || !reader.ReadU32Le(&total)) {
    return Damaged("heap");
  }
  if (type != kBlockListType || level != 1) return Damaged("heap");  // two-level lists are not read
  // The ids follow the 8-byte header, and the sub-reader covers exactly count ids, so BidAt cannot
  // read past them.
  if (!reader.SubReader(kBlockListHeaderSize, uint64_t{count} * 4, &out->bids_)) return Damaged("heap");
  out->count_ = count;
  out->total_ = total;
  return Status::Ok();
}

uint32_t BlockList::BidAt(uint32_t i) const {
  uint32_t bid = 0;
  return bids_.PeekU32LeAt(uint64_t{i} * 4, &bid) ? bid : 0;
}

Status ResolveHnid(const CtlStruct* ctl, const NodeData& node, uint32_t hnid, bool rawBlock, ValueRange* out) {
  out->data = nullptr;
  out->size = 0;
  if (IsHeapId(hnid)) return HeapAllocation(node, hnid, &out->data, &out->size);
  // A reference that is neither a heap id nor a subnode id, or a node without subnodes, gives an
  // empty range with success.
  if (!IsSubnodeId(hnid)) return Status::Ok();
  if (!node.HasSubnodes()) return Status::Ok();
  SubnodeList subnodes;
  Status status = node.Subnodes(&subnodes);
  if (!status.ok()) return status;
  SubnodeEntry sub;
  if (!subnodes.Find(hnid, &sub)) return Damaged("heap");
  const KestroBlockEntry* entry = FindBlock(ctl, sub.bidData);
  if (!entry) return Unknown("block");
  // With rawBlock set, an internal block is returned whole below instead of being joined; the size
  // always comes from the block table entry.
  if (IsInternalBid(sub.bidData) && !rawBlock) {
    HostBuffer listBlock(ctl);
    status = ReadBlock(ctl, *entry, false, &listBlock);
    if (!status.ok()) return status;
    BlockList list;
    status = BlockList::Open(listBlock, &list);
    if (!status.ok()) return status;
    return JoinBlockList(ctl, list, out);
  }
  status = ReadBlock(ctl, *entry, !IsInternalBid(sub.bidData), &out->owned);
  if (!status.ok()) return status;
  out->data = out->owned.Data();
  out->size = entry->cb;
  return Status::Ok();
}

}  // namespace kestro
