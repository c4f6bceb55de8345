#include "property_lookup.h"

#include "common/byte_order.h"
#include "value.h"

namespace kestro {

namespace {

constexpr uint32_t kBthHeaderSize = 8;
constexpr uint8_t kBthType = 0xB5;
constexpr uint32_t kRecordSize = 8;
constexpr uint32_t kTableHeaderSize = 22;
constexpr uint8_t kTableType = 0x7C;
constexpr uint32_t kRowsOffset = 14;
constexpr uint32_t kColumnSize = 8;
constexpr uint32_t kCellWidth = 4;

Status LookupInPropertyContext(const NodeData& node, uint32_t tag, RawProperty* out) {
  const uint8_t* header;
  uint32_t headerSize;
  Status status = HeapAllocation(node, common::LoadU32Le(node.heap.Data() + kHeapUserRootOffset), &header, &headerSize);
  if (status != kOk) return status;
  if (headerSize < kBthHeaderSize) return kDamaged;
  if (header[0] != kBthType || header[1] != 2 || header[2] != 6) return kDamaged;
  if (header[3] != 0) return kDamaged;  // multi-level trees-on-heap are not read
  const uint8_t* records;
  uint32_t recordsSize;
  status = HeapAllocation(node, common::LoadU32Le(header + 4), &records, &recordsSize);
  if (status != kOk) return status;
  const uint32_t id = tag >> 16;
  uint32_t low = 0, high = recordsSize / kRecordSize;
  while (low < high) {
    const uint32_t mid = low + (high - low) / 2;
    const uint8_t* r = records + mid * kRecordSize;
    const uint32_t key = common::LoadU16Le(r);
    if (key == id) {
      if (common::LoadU16Le(r + 2) != (tag & 0xFFFF)) return kOk;
      out->found = true;
      out->value = common::LoadU32Le(r + 4);
      return kOk;
    }
    if (key < id) low = mid + 1;
    else high = mid;
  }
  return kOk;
}

Status LookupInTableRow0(const CtlStruct* ctl, const NodeData& node, uint32_t tag, RawProperty* out) {
  const uint8_t* header;
  uint32_t headerSize;
  Status status = HeapAllocation(node, common::LoadU32Le(node.heap.Data() + kHeapUserRootOffset), &header, &headerSize);
  if (status != kOk) return status;
  if (headerSize < kTableHeaderSize || header[0] != kTableType) return kDamaged;
  const uint32_t columns = header[1];
  if (columns > (headerSize - kTableHeaderSize) / kColumnSize) return kDamaged;
  const uint32_t rowsHnid = common::LoadU32Le(header + kRowsOffset);
  if (rowsHnid == 0) return kOk;
  ValueRange rows(ctl);
  status = ResolveHnid(ctl, node, rowsHnid, false, &rows);
  if (status != kOk) return status;
  const uint8_t* column = header + kTableHeaderSize;
  uint32_t low = 0, high = columns;
  while (low < high) {
    const uint32_t mid = low + (high - low) / 2;
    const uint8_t* c = column + mid * kColumnSize;
    const uint32_t key = common::LoadU32Le(c);
    if (key == tag) {
      const uint32_t cellOffset = common::LoadU16Le(c + 4);
      if (c[6] != kCellWidth) return kDamaged;
      // Subtraction form: the offset comes from the file.
      if (cellOffset > rows.size || rows.size - cellOffset < kCellWidth) return kDamaged;
      out->found = true;
      out->value = common::LoadU32Le(rows.data + cellOffset);
      return kOk;
    }
    if (key < tag) low = mid + 1;
    else high = mid;
  }
  return kOk;
}

}  // namespace

Status LookupRawProperty(const CtlStruct* ctl, const NodeData& node, uint32_t tag, RawProperty* out) {
  *out = RawProperty();
  if (node.Signature() == kTableContextSignature) return LookupInTableRow0(ctl, node, tag, out);
  return LookupInPropertyContext(node, tag, out);
}

}  // namespace kestro
