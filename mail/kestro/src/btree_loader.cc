#include "btree_loader.h"

#include "common/byte_order.h"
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

void AppendBlockEntries(CtlStruct* ctl, const uint8_t* page, uint32_t count) {
  KestroBlockTable& t = ctl->blockTable;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = page + i * kBlockEntrySize;
    t.entries[t.count++] = KestroBlockEntry{common::LoadU32Le(e), common::LoadU32Le(e + 4),
                                            common::LoadU16Le(e + 8), common::LoadU16Le(e + 10)};
  }
}

void AppendNodeEntries(CtlStruct* ctl, const uint8_t* page, uint32_t count) {
  KestroNodeTable& t = ctl->nodeTable;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = page + i * kNodeEntrySize;
    t.entries[t.count++] = KestroNodeEntry{common::LoadU32Le(e), common::LoadU32Le(e + 4),
                                           common::LoadU32Le(e + 8), common::LoadU32Le(e + 12)};
  }
}

// `expectedLevel` is -1 for the root; below it each child must sit exactly
// one level lower, which also rules out a page being its own descendant.
Status VisitPage(Walk* walk, uint64_t offset, int expectedLevel) {
  if (walk->pagesLeft == 0) return kDamaged;
  --walk->pagesLeft;
  uint8_t page[kPageSize];
  Status status = ReadAt(walk->ctl, offset, page, sizeof page, kShortRead);
  if (status != kOk) return status;
  if (page[kPageTypeOffset] != walk->pageType || page[kPageTypeRepeatOffset] != walk->pageType) return kNotAStore;
  const uint32_t count = page[kPageEntryCountOffset];
  const int level = page[kPageLevelOffset];
  if (expectedLevel >= 0 && level != expectedLevel) return kDamaged;
  if (level > 0) {
    if (count > kPageEntryBytes / kIntermediateEntrySize) return kDamaged;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t child = common::LoadU32Le(page + i * kIntermediateEntrySize + kChildOffsetInEntry);
      status = VisitPage(walk, child, level - 1);
      if (status != kOk) return status;
    }
    return kOk;
  }
  const bool blocks = walk->pageType == kBlockTreePageType;
  const uint32_t entrySize = blocks ? kBlockEntrySize : kNodeEntrySize;
  if (count > kPageEntryBytes / entrySize) return kDamaged;
  if (count == 0) return kOk;
  if (blocks) {
    status = ReserveBlocks(walk->ctl, uint64_t{walk->ctl->blockTable.count} + count);
    if (status != kOk) return status;
    AppendBlockEntries(walk->ctl, page, count);
  } else {
    status = ReserveNodes(walk->ctl, uint64_t{walk->ctl->nodeTable.count} + count);
    if (status != kOk) return status;
    AppendNodeEntries(walk->ctl, page, count);
  }
  return kOk;
}

uint64_t PageBudget(const CtlStruct* ctl) {
  if (ctl->seekWithOrigin(ctl->fileHandle, 0, 2) != 0) return kFallbackPageBudget;
  const int64_t size = ctl->tell(ctl->fileHandle);
  if (size < 0) return kFallbackPageBudget;
  return static_cast<uint64_t>(size) / kPageSize + 1;
}

}  // namespace

void LoadTrees(CtlStruct* ctl) {
  const uint64_t budget = PageBudget(ctl);
  Walk blocks{ctl, kBlockTreePageType, budget};
  Status status = VisitPage(&blocks, ctl->blockTreeRoot, -1);
  if (status != kOk) ctl->lastStatus = status;
  Walk nodes{ctl, kNodeTreePageType, budget};
  status = VisitPage(&nodes, ctl->nodeTreeRoot, -1);
  if (status != kOk) ctl->lastStatus = status;
}

}  // namespace kestro
