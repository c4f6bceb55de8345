// The cd* exports: argument checks, then the driver's own code. Nothing
// throws (the driver allocates only through the host), so no exception can
// cross this boundary.
#include "btree_loader.h"
#include "kestro_driver.h"
#include "node_data.h"
#include "request.h"
#include "request_table.h"
#include "store_header.h"
#include "tables.h"

using namespace kestro;

namespace {

constexpr uint32_t kFolderLimit = 0x9000;
constexpr uint32_t kMessageFirst = 0x200000;
constexpr uint32_t kMessageLimit = 0x800000;

constexpr uint32_t kNidTypeMask = 0x1F;
constexpr uint32_t kNidTypeFolder = 0x02;
constexpr uint32_t kNidTypeSearchFolder = 0x03;
constexpr uint32_t kNidTypeMessage = 0x04;

// Messages: ids in the range where the usual writer puts them, and any node
// whose id says "normal message" -- other writers number messages from
// 0x8000 up, right among the folders.
bool IsMessageId(uint32_t nid) {
  return (nid >= kMessageFirst && nid < kMessageLimit) || (nid & kNidTypeMask) == kNidTypeMessage;
}
// Folders: low ids, and any id that says "folder" (large stores run past
// 0x9000), never a message.
bool IsFolderId(uint32_t nid) {
  if (IsMessageId(nid)) return false;
  const uint32_t type = nid & kNidTypeMask;
  return nid < kFolderLimit || type == kNidTypeFolder || type == kNidTypeSearchFolder;
}

// The first node after table position `from` whose parent is `parent`, not
// `parent` itself, and that passes `kind`.
uint32_t ScanChildren(const CtlStruct* ctl, uint32_t from, uint32_t parent, bool (*kind)(uint32_t),
                      uint32_t* out) {
  const KestroNodeTable& t = ctl->nodeTable;
  for (uint32_t i = from; i < t.count; ++i) {
    const KestroNodeEntry& e = t.entries[i];
    if (e.nidParent == parent && e.nid != parent && kind(e.nid)) {
      *out = e.nid;
      return kOk;
    }
  }
  return kNoMore;
}

uint32_t FirstChild(const CtlStruct* ctl, uint32_t parent, uint32_t* out, bool (*kind)(uint32_t)) {
  if (!ctl || !out) return kUnknown;
  if (parent == 0) return kUnknown;
  return ScanChildren(ctl, 0, parent, kind, out);
}

uint32_t NextChild(const CtlStruct* ctl, uint32_t current, uint32_t* out, bool (*kind)(uint32_t)) {
  if (!ctl || !out) return kUnknown;
  const int64_t index = FindNode(ctl, current);
  if (index < 0) return kUnknown;
  const uint32_t parent = ctl->nodeTable.entries[index].nidParent;
  if (parent == 0) return kUnknown;
  return ScanChildren(ctl, static_cast<uint32_t>(index) + 1, parent, kind, out);
}

// Runs one request on `words` (word 1 already the node table index). The
// table-index entry point has no node-table codes.
uint32_t Run(CtlStruct* ctl, ObjectRequest* words, DataChunk* out, bool nodeTableCodes) {
  const RequestEntry* entry = FindRequest(words->code);
  if (!entry) return kUnknown;
  DataChunk scratch{};
  Request r{ctl, words, out ? out : &scratch, nullptr};
  if (entry->source == RequestSource::kNodeTable) return nodeTableCodes ? entry->handler(r) : kUnknown;
  const KestroNodeEntry node = ctl->nodeTable.entries[words->handle];
  NodeData data(ctl);
  const Status status = ReadNodeData(ctl, node.bidData, node.bidSub, &data);
  if (status != kOk) return status;
  r.node = &data;
  return entry->handler(r);
}

}  // namespace

extern "C" {

uint32_t cdGetInfo(KestroDriverInfo* info) {
  if (info) *info = KestroDriverInfo{0x20535044, {0, 0, 0, 0}, 24, 128};
  return kOk;
}

uint32_t cdInitCtlStruct(CtlStruct* ctl) {
  if (!ctl) return kUnknown;
  ctl->encodingMethod = 0;
  ctl->blockTreeRoot = 0;
  ctl->nodeTreeRoot = 0;
  ctl->blockTable = KestroBlockTable{0, 0, nullptr};
  ctl->nodeTable = KestroNodeTable{0, 0, nullptr};
  return kOk;
}

uint32_t cdReleaseCtlStruct(CtlStruct*) { return kOk; }

uint32_t cdStub(void) { return kOk; }

uint32_t cdCheckFile(CtlStruct* ctl) {
  if (!ctl) return kUnknown;
  return RecognizeStore(ctl);
}

uint32_t cdInit(CtlStruct* ctl) {
  if (!ctl) return kUnknown;
  const Status status = ReadStoreHeader(ctl);
  if (status != kOk) {
    ctl->lastStatus = status;
    return status;
  }
  LoadTrees(ctl);
  return kOk;
}

uint32_t cdTerminate(CtlStruct* ctl) {
  if (ctl) ReleaseTables(ctl);
  return kOk;
}

uint32_t cdGetRootContainer(CtlStruct* ctl, uint32_t* root) {
  if (!ctl || !root) return kUnknown;
  if (ctl->nodeTable.count == 0) return kNoNodes;
  *root = kRootFolderNid;
  return kOk;
}

uint32_t cdGetFirstSubContainer(CtlStruct* ctl, uint32_t parent, uint32_t* child) {
  return FirstChild(ctl, parent, child, IsFolderId);
}

uint32_t cdGetNextSubContainer(CtlStruct* ctl, uint32_t current, uint32_t* next) {
  return NextChild(ctl, current, next, IsFolderId);
}

uint32_t cdGetFirstMsg(CtlStruct* ctl, uint32_t container, uint32_t* message) {
  return FirstChild(ctl, container, message, IsMessageId);
}

uint32_t cdGetNextMsg(CtlStruct* ctl, uint32_t current, uint32_t* next) {
  return NextChild(ctl, current, next, IsMessageId);
}

uint32_t cdGetObjectData(CtlStruct* ctl, ObjectRequest* request, DataChunk* out) {
  if (!ctl || !request) return kUnknown;
  ObjectRequest words = *request;
  const int64_t index = FindNode(ctl, words.handle);
  if (index < 0) return kUnknown;
  words.handle = static_cast<uint32_t>(index);
  const uint32_t status = Run(ctl, &words, out, true);
  // Results travel back in words 3 and 5; word 1 is the caller's handle again.
  const uint32_t handle = request->handle;
  *request = words;
  request->handle = handle;
  return status;
}

uint32_t cdGetObjectDataV1(CtlStruct* ctl, ObjectRequest* request, DataChunk* out) {
  if (!ctl || !request) return kUnknown;
  if (request->handle >= ctl->nodeTable.count) return kUnknown;
  return Run(ctl, request, out, false);
}

}  // extern "C"
