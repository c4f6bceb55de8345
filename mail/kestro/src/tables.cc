/*
 * Keeps the node and block tables in host-allocated arrays that grow by doubling, and finds
 * entries by binary search. InsertNode keeps nodes in ascending nid order, which is what that
 * search relies on. ReleaseTables frees both arrays and resets them so they can be filled again
 * from the initial capacity.
 */
#include "tables.h"

#include "host.h"

namespace kestro {

namespace {

// Exact-match search over entries sorted ascending by keyOf; with duplicate keys any one of them
// may be returned. The result is int64 so that -1 stays apart from every uint32 index.
template <typename Entry, typename KeyOf>
int64_t BinarySearch(const Entry* entries, uint32_t count, uint32_t key, KeyOf keyOf) {
  uint32_t low = 0, high = count;
  while (low < high) {
    // Written as low plus half the span so that low + high cannot wrap past UINT32_MAX.
    const uint32_t mid = low + (high - low) / 2;
    const uint32_t k = keyOf(entries[mid]);
    if (k == key) return mid;
    if (k < key) low = mid + 1;
    else high = mid;
  }
  return -1;
}

template <typename Table>
Status Reserve(CtlStruct* ctl, Table* table, uint64_t newCount, size_t entrySize) {
  if (newCount < table->capacity) return Status::Ok();
  // Example: an empty table asked for 100 entries starts at 48 and doubles to 96, then 192.
  uint64_t capacity = table->capacity ? table->capacity : kInitialTableCapacity;
  while (capacity < newCount) capacity *= 2;
  // The byte size must fit in 32 bits; on this failure and on a failed allocation the old array
  // and capacity stay as they were.
  if (capacity > UINT32_MAX / entrySize) return NoMemory("host alloc");
  void* p = table->entries ? ctl->realloc(table->entries, capacity * entrySize)
                           : ctl->alloc(capacity * entrySize);
  if (!p) return NoMemory("host alloc");
  table->entries = static_cast<decltype(table->entries)>(p);
  table->capacity = static_cast<uint32_t>(capacity);
  return Status::Ok();
}

}  // namespace

const KestroBlockEntry* FindBlock(const CtlStruct* ctl, uint32_t bid) {
  // Bit 0 of the query is cleared first, so ids that differ only in that bit find the same entry.
  const int64_t i = BinarySearch(ctl->blockTable.entries, ctl->blockTable.count, LookupBid(bid),
                                 [](const KestroBlockEntry& e) { return e.bid; });
  return i < 0 ? nullptr : &ctl->blockTable.entries[i];
}

int64_t FindNode(const CtlStruct* ctl, uint32_t nid) {
  return BinarySearch(ctl->nodeTable.entries, ctl->nodeTable.count, nid,
                      [](const KestroNodeEntry& e) { return e.nid; });
}

Status ReserveBlocks(CtlStruct* ctl, uint64_t newCount) {
  return Reserve(ctl, &ctl->blockTable, newCount, sizeof(KestroBlockEntry));
}

Status ReserveNodes(CtlStruct* ctl, uint64_t newCount) {
  return Reserve(ctl, &ctl->nodeTable, newCount, sizeof(KestroNodeEntry));
}

Status InsertNode(CtlStruct* ctl, const KestroNodeEntry& entry) {
  KestroNodeTable& table = ctl->nodeTable;
  // After this there is room for count + 1 entries, so shifting the count - at entries from `at`
  // up by one stays inside the array.
  const Status status = ReserveNodes(ctl, uint64_t{table.count} + 1);
  if (!status.ok()) return status;
  uint32_t at = 0;
  while (at < table.count && table.entries[at].nid < entry.nid) ++at;
  HostMove(ctl, &table.entries[at + 1], &table.entries[at], (table.count - at) * sizeof(KestroNodeEntry));
  table.entries[at] = entry;
  ++table.count;
  return Status::Ok();
}

void ReleaseTables(CtlStruct* ctl) {
  if (ctl->nodeTable.entries) ctl->free(ctl->nodeTable.entries);
  ctl->nodeTable = KestroNodeTable{0, 0, nullptr};
  if (ctl->blockTable.entries) ctl->free(ctl->blockTable.entries);
  ctl->blockTable = KestroBlockTable{0, 0, nullptr};
}

}  // namespace kestro
