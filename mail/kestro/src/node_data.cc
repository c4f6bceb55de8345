#include "node_data.h"

#include "common/byte_reader.h"
#include "permutation_decode.h"
#include "tables.h"

namespace kestro {

namespace {
constexpr uint32_t kSubnodeHeaderSize = 4;
constexpr uint32_t kSubnodeEntrySize = 12;
constexpr uint8_t kSubnodeListType = 2;
}  // namespace

Status ReadBlock(const CtlStruct* ctl, const KestroBlockEntry& entry, bool decode, HostBuffer* out) {
  Status status = out->Allocate(entry.cb);
  if (!status.ok()) return status;
  status = ReadAt(ctl, entry.ib, out->Data(), entry.cb, StatusCode::kIoError);
  if (status.ok() && decode) status = DecodeBlock(ctl->encodingMethod, out->Data(), entry.cb);
  if (!status.ok()) out->Release();
  return status;
}

Status SubnodeList::Open(const HostBuffer& block, SubnodeList* out) {
  *out = SubnodeList();
  if (block.Empty()) return Status::Ok();
  common::ByteReader reader = block.Reader();
  uint8_t type, level;
  uint16_t count;
  if (!reader.ReadU8(&type) || !reader.ReadU8(&level) || !reader.ReadU16Le(&count)) return Damaged("node data");
  // Only leaf lists (cLevel 0) are read; an index list would be misread as
  // entries.
  if (type != kSubnodeListType || level != 0) return Damaged("node data");
  if (!reader.SubReader(kSubnodeHeaderSize, uint64_t{count} * kSubnodeEntrySize, &out->entries_)) return Damaged("node data");
  out->count_ = count;
  return Status::Ok();
}

SubnodeEntry SubnodeList::At(uint32_t i) const {
  SubnodeEntry e;
  const uint64_t at = uint64_t{i} * kSubnodeEntrySize;
  if (!entries_.PeekU32LeAt(at, &e.nid) || !entries_.PeekU32LeAt(at + 4, &e.bidData) ||
      !entries_.PeekU32LeAt(at + 8, &e.bidSub)) {
    return SubnodeEntry{0, 0, 0};
  }
  return e;
}

bool SubnodeList::Find(uint32_t nid, SubnodeEntry* out) const {
  uint32_t low = 0, high = count_;
  while (low < high) {
    const uint32_t mid = low + (high - low) / 2;
    uint32_t k = 0;
    if (!entries_.PeekU32LeAt(uint64_t{mid} * kSubnodeEntrySize, &k)) return false;
    if (k == nid) {
      *out = At(mid);
      return true;
    }
    if (k < nid) low = mid + 1;
    else high = mid;
  }
  return false;
}

Status NodeData::Subnodes(SubnodeList* out) const { return SubnodeList::Open(subnodes, out); }

Status ReadNodeData(const CtlStruct* ctl, uint32_t bidData, uint32_t bidSub, NodeData* out) {
  const KestroBlockEntry* data = FindBlock(ctl, bidData);
  if (!data) return Unknown("data block");
  if (data->cb < kMinimumHeapBlockSize) return Damaged("node data");
  const KestroBlockEntry* sub = nullptr;
  if (bidSub >= 2) {
    sub = FindBlock(ctl, bidSub);
    if (!sub) return Unknown("subnode block");
    if (sub->cb < kMinimumSubnodeListSize) return Damaged("node data");
  }
  Status status = ReadBlock(ctl, *data, true, &out->heap);
  if (status.ok() && sub) status = ReadBlock(ctl, *sub, false, &out->subnodes);
  if (!status.ok()) {
    out->heap.Release();
    out->subnodes.Release();
    return status;
  }
  const uint16_t signature = out->Signature();
  if (signature != kTableContextSignature && signature != kPropertyContextSignature) {
    out->heap.Release();
    out->subnodes.Release();
    return Damaged("node data");
  }
  return Status::Ok();
}

}  // namespace kestro
