#include "driver.h"

#include <utility>

#include "btree_loader.h"
#include "node_data.h"
#include "request.h"
#include "request_table.h"
#include "store_header.h"
#include "tables.h"

namespace kestro {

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

bool IsKind(uint32_t nid, ChildKind kind) { return kind == ChildKind::kFolder ? IsFolderId(nid) : IsMessageId(nid); }

// The first node after table position `from` whose parent is `parent`, not
// `parent` itself, and that is of `kind`.
Status ScanChildren(const CtlStruct* ctl, uint32_t from, uint32_t parent, ChildKind kind, uint32_t* out) {
  const KestroNodeTable& t = ctl->nodeTable;
  for (uint32_t i = from; i < t.count; ++i) {
    const KestroNodeEntry& e = t.entries[i];
    if (e.nidParent == parent && e.nid != parent && IsKind(e.nid, kind)) {
      *out = e.nid;
      return Status::Ok();
    }
  }
  return NoMore();
}

// Runs one request on `words` (word 1 already the node table index).
Status Run(CtlStruct* ctl, ObjectRequest* words, DataChunk* out, Handle handle, Status* tableGrowthFailure) {
  const RequestEntry* entry = FindRequest(words->code);
  if (!entry) return Unknown("request code");
  DataChunk scratch{};
  Request r{ctl, words, out ? out : &scratch, nullptr};
  if (entry->source == RequestSource::kNodeTable) {
    if (handle != Handle::kNodeId) return Unknown("request code");
    return entry->handler(r);  // the node table's answers register nothing
  }
  const KestroNodeEntry node = ctl->nodeTable.entries[words->handle];
  NodeData data(ctl);
  Status status = ReadNodeData(ctl, node.bidData, node.bidSub, &data);
  if (!status.ok()) return status;
  r.node = &data;
  status = entry->handler(r);
  if (!r.tableGrowthFailure.ok()) *tableGrowthFailure = std::move(r.tableGrowthFailure);
  return status;
}

}  // namespace

void ClearDriverFields(CtlStruct* ctl) {
  ctl->encodingMethod = 0;
  ctl->blockTreeRoot = 0;
  ctl->nodeTreeRoot = 0;
  ctl->blockTable = KestroBlockTable{0, 0, nullptr};
  ctl->nodeTable = KestroNodeTable{0, 0, nullptr};
}

Status CheckFile(const CtlStruct* ctl) { return RecognizeStore(ctl); }

Status LoadStore(CtlStruct* ctl, Status* treeFailure) {
  SUITE_RETURN_IF_ERROR(ReadStoreHeader(ctl));
  *treeFailure = LoadTrees(ctl);
  return Status::Ok();
}

Status RootContainer(const CtlStruct* ctl, uint32_t* root) {
  if (ctl->nodeTable.count == 0) return NoNodes();
  *root = kRootFolderNid;
  return Status::Ok();
}

Status FirstChild(const CtlStruct* ctl, uint32_t parent, ChildKind kind, uint32_t* child) {
  if (parent == 0) return Unknown("handle 0");
  return ScanChildren(ctl, 0, parent, kind, child);
}

Status NextChild(const CtlStruct* ctl, uint32_t current, ChildKind kind, uint32_t* next) {
  const int64_t index = FindNode(ctl, current);
  if (index < 0) return Unknown("handle");
  const uint32_t parent = ctl->nodeTable.entries[index].nidParent;
  if (parent == 0) return Unknown("parent 0");
  return ScanChildren(ctl, static_cast<uint32_t>(index) + 1, parent, kind, next);
}

Status ObjectData(CtlStruct* ctl, ObjectRequest* request, DataChunk* out, Handle handle, Status* tableGrowthFailure) {
  if (handle == Handle::kTableIndex) {
    if (request->handle >= ctl->nodeTable.count) return Unknown("table index");
    return Run(ctl, request, out, handle, tableGrowthFailure);
  }
  ObjectRequest words = *request;
  const int64_t index = FindNode(ctl, words.handle);
  if (index < 0) return Unknown("handle");
  words.handle = static_cast<uint32_t>(index);
  const Status status = Run(ctl, &words, out, handle, tableGrowthFailure);
  // Results travel back in words 3 and 5; word 1 is the caller's handle again.
  const uint32_t nid = request->handle;
  *request = words;
  request->handle = nid;
  return status;
}

}  // namespace kestro
