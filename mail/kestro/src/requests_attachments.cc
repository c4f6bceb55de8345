// Attachment answers: count, ids, sizes, data chunks and the attachment list
// (which registers embedded messages in the node table).
#include <cstdio>

#include "output.h"
#include "permutation_decode.h"
#include "property_lookup.h"
#include "request.h"
#include "tables.h"
#include "value.h"

namespace kestro {

namespace {

// The attachment at `ordinal` among the attachment entries, in list order.
bool NthAttachment(const SubnodeList& list, uint32_t ordinal, SubnodeEntry* out) {
  uint32_t seen = 0;
  for (uint32_t i = 0; i < list.Count(); ++i) {
    const SubnodeEntry e = list.At(i);
    if (!IsAttachmentNid(e.nid)) continue;
    if (seen++ == ordinal) {
      *out = e;
      return true;
    }
  }
  return false;
}

}  // namespace

Status AnswerAttachmentCount(Request& r) {
  SubnodeList list;
  const Status status = r.node->Subnodes(&list);
  if (!status.ok()) return status;
  uint32_t count = 0;
  for (uint32_t i = 0; i < list.Count(); ++i) count += IsAttachmentNid(list.At(i).nid) ? 1 : 0;
  r.words->word3 = count;
  return Status::Ok();
}

Status AnswerAttachmentId(Request& r) {
  SubnodeList list;
  const Status status = r.node->Subnodes(&list);
  if (!status.ok() || list.Count() == 0) return status;
  SubnodeEntry attachment;
  if (!NthAttachment(list, r.words->word4, &attachment)) return NotThere("attachment");
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%u", attachment.nid);
  return AppendCapacityFirst(r.ctl, r.out, text, static_cast<uint32_t>(length));
}

Status AnswerAttachmentSize(Request& r) {
  RawProperty raw;
  Status status = LookupRawProperty(r.ctl, *r.node, tag::kAttachSize, &raw);
  if (!status.ok()) return status;
  if (raw.found) {
    r.words->word3 = raw.value;
    return Status::Ok();
  }
  if (!r.node->HasSubnodes()) return Status::Ok();
  SubnodeList list;
  status = r.node->Subnodes(&list);
  if (!status.ok()) return status;
  SubnodeEntry attachment;
  if (!NthAttachment(list, r.words->word4, &attachment)) return NotThere("attachment");
  NodeData data(r.ctl);
  status = ReadNodeData(r.ctl, attachment.bidData, attachment.bidSub, &data);
  if (!status.ok()) return status;
  status = LookupRawProperty(r.ctl, data, tag::kAttachSize, &raw);
  if (status.ok() && raw.found) r.words->word3 = raw.value;
  return status;
}

// One chunk of an attachment's data: each chunk is one block of the file.
Status AnswerAttachmentChunk(Request& r) {
  SubnodeList list;
  Status status = r.node->Subnodes(&list);
  if (!status.ok()) return status;
  if (list.Count() == 0) return Damaged("attachment");
  const uint32_t attachmentId = r.words->word4;
  const uint32_t chunk = r.words->word3;
  SubnodeEntry attachment;
  if (!IsAttachmentNid(attachmentId) || !list.Find(attachmentId, &attachment)) return Status::Ok();
  NodeData data(r.ctl);
  status = ReadNodeData(r.ctl, attachment.bidData, attachment.bidSub, &data);
  if (!status.ok()) return status;
  RawProperty raw;
  status = LookupRawProperty(r.ctl, data, tag::kAttachData, &raw);
  if (!status.ok()) return status;
  if (!raw.found) return NotThere("attachment");
  if (IsHeapId(raw.value)) {
    if (chunk != 0) return NotThere("attachment");
    const uint8_t* bytes;
    uint32_t size;
    status = HeapAllocation(data, raw.value, &bytes, &size);
    if (!status.ok()) return status;
    return AppendCountingFirst(r.ctl, r.out, bytes, size);
  }
  SubnodeList attachmentSubnodes;
  status = data.Subnodes(&attachmentSubnodes);
  if (!status.ok()) return status;
  SubnodeEntry value;
  if (!attachmentSubnodes.Find(raw.value, &value)) return Damaged("attachment");
  uint32_t blockId = value.bidData;
  if (IsInternalBid(value.bidData)) {
    const KestroBlockEntry* listEntry = FindBlock(r.ctl, value.bidData);
    if (!listEntry) return Unknown("block");
    HostBuffer listBlock(r.ctl);
    status = ReadBlock(r.ctl, *listEntry, false, &listBlock);
    if (!status.ok()) return status;
    BlockList blocks;
    status = BlockList::Open(listBlock, &blocks);
    if (!status.ok()) return status;
    if (chunk >= blocks.Count()) return NotThere("attachment");
    blockId = blocks.BidAt(chunk);
    if (IsInternalBid(blockId)) return Damaged("attachment");
  } else if (chunk > 0) {
    return NotThere("attachment");
  }
  if (r.ctl->blockTable.count == 0) return Status::Ok();
  const KestroBlockEntry* block = FindBlock(r.ctl, blockId);
  if (!block) return Unknown("block");
  if (block->cb == 0) return Status::Ok();
  uint8_t* destination;
  status = ReserveCountingFirst(r.out, block->cb, &destination);
  if (!status.ok() || !destination) return status;
  status = ReadAt(r.ctl, block->ib, destination, block->cb, StatusCode::kIoError);
  if (status.ok()) status = DecodeBlock(r.ctl->encodingMethod, destination, block->cb);
  if (!status.ok()) r.out->written -= block->cb;  // the bytes placed are not the chunk
  return status;
}

// Registers an embedded message under the message that holds it, so that
// it can be read and enumerated like any other message. Its nid is only
// unique inside its attachment's subnode list: a message embedded in an
// embedded message usually carries the same nid as its container. When the
// nid already names another node, the message gets a fresh id above every
// id in the table (same node type), so that each embedded message stays
// reachable; asking again finds the same registration.
namespace {

Status RegisterEmbedded(Request& r, const SubnodeEntry& embedded, uint32_t* id) {
  const CtlStruct* ctl = r.ctl;
  const uint32_t containing = r.Nid();
  auto same = [&](const KestroNodeEntry& e) {
    return e.bidData == embedded.bidData && e.bidSub == embedded.bidSub && e.nidParent == containing;
  };
  const int64_t at = FindNode(ctl, embedded.nid);
  if (at < 0) {
    *id = embedded.nid;
  } else if (same(ctl->nodeTable.entries[at])) {
    *id = embedded.nid;
    return Status::Ok();
  } else {
    for (uint32_t i = 0; i < ctl->nodeTable.count; ++i) {
      if (same(ctl->nodeTable.entries[i]) && (ctl->nodeTable.entries[i].nid & 0x1F) == (embedded.nid & 0x1F)) {
        *id = ctl->nodeTable.entries[i].nid;
        return Status::Ok();
      }
    }
    const uint32_t highest = ctl->nodeTable.entries[ctl->nodeTable.count - 1].nid;
    if (highest >= 0xFFFFFFE0u) return Damaged("attachment");
    *id = ((highest >> 5) + 1) << 5 | (embedded.nid & 0x1F);
  }
  Status status = InsertNode(r.ctl, KestroNodeEntry{*id, embedded.bidData, embedded.bidSub, containing});
  if (!status.ok()) r.tableGrowthFailure = status;
  return status;
}

}  // namespace

Status AnswerAttachmentList(Request& r) {
  SubnodeList list;
  Status status = r.node->Subnodes(&list);
  if (!status.ok()) return status;
  const DataChunk* separator = r.words->separator;
  Status shortfall;
  // 13 is remembered and the walk goes on, so that needed ends up holding
  // the whole answer's size; any other failure ends the request.
  auto note = [&](Status s) {
    if (s.Is(StatusCode::kBufferTooSmall)) {
      shortfall = s;
      return Status::Ok();
    }
    return s;
  };
  bool first = true;
  for (uint32_t i = 0; i < list.Count(); ++i) {
    const SubnodeEntry attachment = list.At(i);
    if (!IsAttachmentNid(attachment.nid)) continue;
    if (!first && separator && separator->buffer) {
      const uint32_t length = separator->written < separator->capacity ? separator->written : separator->capacity;
      status = note(AppendCapacityFirst(r.ctl, r.out, separator->buffer, length));
      if (!status.ok()) return status;
    }
    first = false;
    NodeData data(r.ctl);
    status = ReadNodeData(r.ctl, attachment.bidData, attachment.bidSub, &data);
    if (!status.ok()) return status;
    SubnodeList inner;
    status = data.Subnodes(&inner);
    if (!status.ok()) return status;
    bool embeddedFound = false;
    SubnodeEntry embedded{};
    for (uint32_t k = 0; k < inner.Count() && !embeddedFound; ++k) {
      embedded = inner.At(k);
      embeddedFound = IsMessageNid(embedded.nid);
    }
    if (embeddedFound) {
      uint32_t id = 0;
      status = RegisterEmbedded(r, embedded, &id);
      if (!status.ok()) return status;
      static const char kMarker[] = "{ATTMSG}";
      status = note(AppendCapacityFirst(r.ctl, r.out, kMarker, sizeof kMarker - 1));
      if (!status.ok()) return status;
      char text[32];
      const uint32_t length = FormatMessageId(id, text, sizeof text);
      status = note(AppendCapacityFirst(r.ctl, r.out, text, length));
    } else {
      Request names = r;
      names.found = false;
      status = note(AppendPropertyText(names, data, {tag::kAttachLongFilename, tag::kAttachFilename}));
    }
    if (!status.ok()) return status;
  }
  return shortfall;
}

Status AnswerAttachmentDataUnexpanded(Request& r) {
  r.rawBlock = true;
  return AppendPropertyText(r, *r.node, {tag::kAttachData});
}

}  // namespace kestro
