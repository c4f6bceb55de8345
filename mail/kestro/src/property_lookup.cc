#include "property_lookup.h"

#include "common/byte_reader.h"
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

// The allocation named by the heap's hidUserRoot.
Status UserRoot(const NodeData& node, common::ByteReader* out) {
  uint32_t hid;
  if (!node.heap.Reader().PeekU32LeAt(kHeapUserRootOffset, &hid)) return Damaged("property");
  const uint8_t* data;
  uint32_t size;
  const Status status = HeapAllocation(node, hid, &data, &size);
  if (!status.ok()) return status;
  *out = common::ByteReader(data, size);
  return Status::Ok();
}

Status LookupInPropertyContext(const NodeData& node, uint32_t tag, RawProperty* out) {
  common::ByteReader header;
  Status status = UserRoot(node, &header);
  if (!status.ok()) return status;
  uint8_t type, keySize, entrySize, levels;
  uint32_t rootHid;
  if (!header.ReadU8(&type) || !header.ReadU8(&keySize) || !header.ReadU8(&entrySize) || !header.ReadU8(&levels) ||
      !header.ReadU32Le(&rootHid)) {
    return Damaged("property");
  }
  if (type != kBthType || keySize != 2 || entrySize != 6) return Damaged("property");
  if (levels != 0) return Damaged("property");  // multi-level trees-on-heap are not read
  const uint8_t* recordBytes;
  uint32_t recordsSize;
  status = HeapAllocation(node, rootHid, &recordBytes, &recordsSize);
  if (!status.ok()) return status;
  const common::ByteReader records(recordBytes, recordsSize);
  const uint32_t id = tag >> 16;
  uint32_t low = 0, high = recordsSize / kRecordSize;
  while (low < high) {
    const uint32_t mid = low + (high - low) / 2;
    const uint64_t at = uint64_t{mid} * kRecordSize;
    uint16_t key;
    if (!records.PeekU16LeAt(at, &key)) return Damaged("property");  // whole records only: not reached
    if (key == id) {
      uint16_t type16;
      uint32_t value;
      if (!records.PeekU16LeAt(at + 2, &type16) || !records.PeekU32LeAt(at + 4, &value)) return Damaged("property");
      if (type16 != (tag & 0xFFFF)) return Status::Ok();
      out->found = true;
      out->value = value;
      return Status::Ok();
    }
    if (key < id) low = mid + 1;
    else high = mid;
  }
  return Status::Ok();
}

Status LookupInTableRow0(const CtlStruct* ctl, const NodeData& node, uint32_t tag, RawProperty* out) {
  common::ByteReader header;
  Status status = UserRoot(node, &header);
  if (!status.ok()) return status;
  if (header.Size() < kTableHeaderSize) return Damaged("property");
  uint8_t type, columns;
  uint32_t rowsHnid;
  common::ByteReader columnList;
  if (!header.PeekU8At(0, &type) || !header.PeekU8At(1, &columns) || !header.PeekU32LeAt(kRowsOffset, &rowsHnid)) {
    return Damaged("property");
  }
  if (type != kTableType) return Damaged("property");
  if (!header.SubReader(kTableHeaderSize, uint64_t{columns} * kColumnSize, &columnList)) return Damaged("property");
  if (rowsHnid == 0) return Status::Ok();
  ValueRange rowData(ctl);
  status = ResolveHnid(ctl, node, rowsHnid, false, &rowData);
  if (!status.ok()) return status;
  const common::ByteReader rows(rowData.data, rowData.size);
  uint32_t low = 0, high = columns;
  while (low < high) {
    const uint32_t mid = low + (high - low) / 2;
    const uint64_t at = uint64_t{mid} * kColumnSize;
    uint32_t key;
    if (!columnList.PeekU32LeAt(at, &key)) return Damaged("property");  // whole descriptors only: not reached
    if (key == tag) {
      uint16_t cellOffset;
      uint8_t cellWidth;
      if (!columnList.PeekU16LeAt(at + 4, &cellOffset) || !columnList.PeekU8At(at + 6, &cellWidth)) {
        return Damaged("property");
      }
      if (cellWidth != kCellWidth) return Damaged("property");
      uint32_t cell;
      if (!rows.PeekU32LeAt(cellOffset, &cell)) return Damaged("property");  // a cell past the row data
      out->found = true;
      out->value = cell;
      return Status::Ok();
    }
    if (key < tag) low = mid + 1;
    else high = mid;
  }
  return Status::Ok();
}

}  // namespace

Status LookupRawProperty(const CtlStruct* ctl, const NodeData& node, uint32_t tag, RawProperty* out) {
  *out = RawProperty();
  if (node.Signature() == kTableContextSignature) return LookupInTableRow0(ctl, node, tag, out);
  return LookupInPropertyContext(node, tag, out);
}

}  // namespace kestro
