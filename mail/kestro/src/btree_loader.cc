#include "btree_loader.h"

#include <utility>

#include "common/byte_reader.h"
#include "host.h"
#include "tables.h"

namespace kestro {

namespace {

// Used when the host cannot tell the file's size.
constexpr uint64_t kFallbackPageBudget = uint64_t{1} << 23;

struct Walk {
  CtlStruct* ctl;
  uint8_t pageType;
  // Damaged trees can point back at their own pages; no valid tree visits
  // more pages than the file holds, so a walk that does is cut off.
  uint64_t pagesLeft;
};

// Appends the `count` leaf entries that `entries` starts with. False when
// they overrun it (the caller's count check rules that out).
bool AppendBlockEntries(CtlStruct* ctl, common::ByteReader entries, uint32_t count) {
  KestroBlockTable& t = ctl->blockTable;
  for (uint32_t i = 0; i < count; ++i) {
    KestroBlockEntry e;
    if (!entries.ReadU32Le(&e.bid) || !entries.ReadU32Le(&e.ib) || !entries.ReadU16Le(&e.cb) ||
        !entries.ReadU16Le(&e.cRef)) {
      return false;
    }
    t.entries[t.count++] = e;
  }
  return true;
}

bool AppendNodeEntries(CtlStruct* ctl, common::ByteReader entries, uint32_t count) {
  KestroNodeTable& t = ctl->nodeTable;
  for (uint32_t i = 0; i < count; ++i) {
    KestroNodeEntry e;
    if (!entries.ReadU32Le(&e.nid) || !entries.ReadU32Le(&e.bidData) || !entries.ReadU32Le(&e.bidSub) ||
        !entries.ReadU32Le(&e.nidParent)) {
      return false;
    }
    t.entries[t.count++] = e;
  }
  return true;
}

// `expectedLevel` is -1 for the root; below it each child must sit exactly
// one level lower, which also rules out a page being its own descendant.
Status VisitPage(Walk* walk, uint64_t offset, int expectedLevel) {
  if (walk->pagesLeft == 0) return Damaged("b-tree page");
  --walk->pagesLeft;
  uint8_t bytes[kPageSize];
  Status status = ReadAt(walk->ctl, offset, bytes, sizeof bytes, StatusCode::kTooShort);
  if (!status.ok()) return status;
  const common::ByteReader page(bytes, sizeof bytes);
  uint8_t type = 0, typeRepeat = 0, count = 0, level = 0;
  common::ByteReader entries;
  if (!page.PeekU8At(kPageTypeOffset, &type) || !page.PeekU8At(kPageTypeRepeatOffset, &typeRepeat) ||
      !page.PeekU8At(kPageEntryCountOffset, &count) || !page.PeekU8At(kPageLevelOffset, &level) ||
      !page.SubReader(0, kPageEntryBytes, &entries)) {
    return Damaged("b-tree page");  // the trailer lies inside the page: not reached
  }
  if (type != walk->pageType || typeRepeat != walk->pageType) return NotAStore("b-tree page");
  if (expectedLevel >= 0 && level != expectedLevel) return Damaged("b-tree page");
  if (level > 0) {
    if (count > kPageEntryBytes / kIntermediateEntrySize) return Damaged("b-tree page");
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t child;
      if (!entries.PeekU32LeAt(uint64_t{i} * kIntermediateEntrySize + kChildOffsetInEntry, &child)) return Damaged("b-tree page");
      status = VisitPage(walk, child, level - 1);
      if (!status.ok()) return status;
    }
    return Status::Ok();
  }
  const bool blocks = walk->pageType == kBlockTreePageType;
  const uint32_t entrySize = blocks ? kBlockEntrySize : kNodeEntrySize;
  if (count > kPageEntryBytes / entrySize) return Damaged("b-tree page");
  if (count == 0) return Status::Ok();
  if (blocks) {
    status = ReserveBlocks(walk->ctl, uint64_t{walk->ctl->blockTable.count} + count);
    if (!status.ok()) return status;
    if (!AppendBlockEntries(walk->ctl, entries, count)) return Damaged("b-tree page");
  } else {
    status = ReserveNodes(walk->ctl, uint64_t{walk->ctl->nodeTable.count} + count);
    if (!status.ok()) return status;
    if (!AppendNodeEntries(walk->ctl, entries, count)) return Damaged("b-tree page");
  }
  return Status::Ok();
}

uint64_t PageBudget(const CtlStruct* ctl) {
  if (ctl->seekWithOrigin(ctl->fileHandle, 0, 2) != 0) return kFallbackPageBudget;
  const int64_t size = ctl->tell(ctl->fileHandle);
  if (size < 0) return kFallbackPageBudget;
  return static_cast<uint64_t>(size) / kPageSize + 1;
}

}  // namespace

Status LoadTrees(CtlStruct* ctl) {
  const uint64_t budget = PageBudget(ctl);
  Walk blocks{ctl, kBlockTreePageType, budget};
  Status failure = VisitPage(&blocks, ctl->blockTreeRoot, -1);
  Walk nodes{ctl, kNodeTreePageType, budget};
  Status status = VisitPage(&nodes, ctl->nodeTreeRoot, -1);
  if (!status.ok()) failure = std::move(status);
  return failure;
}

}  // namespace kestro
