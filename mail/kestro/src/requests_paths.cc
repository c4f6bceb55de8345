// Answers from the node table alone: the message id, the path of node ids
// and the path of folder names.
#include <cstdio>

#include "common/byte_order.h"
#include "output.h"
#include "request.h"
#include "tables.h"

namespace kestro {

namespace {
constexpr char kMessageIdSuffix[] = "@kestro.local";
constexpr uint32_t kInitialPathIds = 64;
constexpr uint32_t kInitialNameBuffer = 256;
}  // namespace

uint32_t FormatMessageId(uint32_t nid, char* text, uint32_t capacity) {
  const int length = std::snprintf(text, capacity, "%x%s", nid, kMessageIdSuffix);
  return length < 0 ? 0 : static_cast<uint32_t>(length);
}

Status AnswerMessageId(Request& r) {
  char text[32];
  const uint32_t length = FormatMessageId(r.Nid(), text, sizeof text);
  return AppendCountingFirst(r.ctl, r.out, text, length);
}

// The object's nid and its ancestors', outermost first, 4 bytes each.
Status AnswerNodeIdPath(Request& r) {
  const CtlStruct* ctl = r.ctl;
  HostBuffer ids(ctl);
  Status status = ids.Allocate(kInitialPathIds * 4);
  if (!status.ok()) return status;
  uint32_t count = 0;
  KestroNodeEntry current = ctl->nodeTable.entries[r.words->handle];
  auto add = [&](uint32_t nid) -> Status {
    if ((count + 1) * 4 > ids.Size()) {
      const Status grown = ids.Resize(ids.Size() * 2);
      if (!grown.ok()) return grown;
    }
    common::StoreU32Le(ids.Data() + count * 4, nid);
    ++count;
    return Status::Ok();
  };
  status = add(current.nid);
  if (!status.ok()) return status;
  while (current.nidParent != 0 && current.nidParent != current.nid) {
    // A parent chain longer than the table is a loop.
    if (count > ctl->nodeTable.count) return Damaged("parent chain");
    const int64_t parent = FindNode(ctl, current.nidParent);
    if (parent < 0) return Unknown("ancestor");
    current = ctl->nodeTable.entries[parent];
    status = add(current.nid);
    if (!status.ok()) return status;
  }
  Status result;
  for (uint32_t i = count; i-- > 0;) {
    status = AppendCountingFirst(ctl, r.out, ids.Data() + i * 4, 4);
    if (status.Is(StatusCode::kBufferTooSmall)) result = status;
    else if (!status.ok()) return status;
  }
  return result;
}

// The display names of the object's ancestors below the root, joined by
// "|", outermost first. Names are gathered innermost first into one private
// buffer, each as a 4-byte length and its bytes (a name may hold zero bytes).
Status AnswerFolderNamePath(Request& r) {
  const CtlStruct* ctl = r.ctl;
  HostBuffer names(ctl);
  Status status = names.Allocate(kInitialNameBuffer);
  if (!status.ok()) return status;
  uint32_t used = 0;
  uint32_t nameCount = 0;
  uint32_t nid = ctl->nodeTable.entries[r.words->handle].nidParent;
  for (uint32_t steps = 0;; ++steps) {
    if (steps > ctl->nodeTable.count) return Damaged("parent chain");  // a loop of parents
    const int64_t index = FindNode(ctl, nid);
    if (index < 0) return Unknown("ancestor");
    const KestroNodeEntry node = ctl->nodeTable.entries[index];
    if (node.nidParent == node.nid) break;  // the root is its own parent
    NodeData data(ctl);
    status = ReadNodeData(ctl, node.bidData, node.bidSub, &data);
    if (!status.ok()) return status;
    for (;;) {
      const size_t room = names.Size() - used;
      if (room > 4) {
        DataChunk name{static_cast<uint32_t>(room - 4), 0, 0, 0, names.Data() + used + 4};
        Request fetch{r.ctl, r.words, &name, &data};
        status = AppendPropertyText(fetch, data, {tag::kDisplayName});
        if (status.ok()) {
          common::StoreU32Le(names.Data() + used, name.written);
          used += 4 + name.written;
          break;
        }
        if (!status.Is(StatusCode::kBufferTooSmall)) return status;
      }
      // Too small: 512 bytes, or twice the bytes in use beyond 256; then again.
      size_t grown = used > kInitialNameBuffer ? size_t{used} * 2 : 2 * kInitialNameBuffer;
      if (grown <= names.Size()) grown = names.Size() * 2;
      status = names.Resize(grown);
      if (!status.ok()) return status;
    }
    ++nameCount;
    nid = node.nidParent;
  }
  for (uint32_t n = nameCount; n-- > 0;) {
    uint32_t at = 0;
    for (uint32_t k = 0; k < n; ++k) at += 4 + common::LoadU32Le(names.Data() + at);
    if (n + 1 < nameCount) {
      status = AppendCapacityFirst(ctl, r.out, "|", 1);
      if (!status.ok()) return status;
    }
    status = AppendCapacityFirst(ctl, r.out, names.Data() + at + 4, common::LoadU32Le(names.Data() + at));
    if (!status.ok()) return status;
  }
  return Status::Ok();
}

}  // namespace kestro
