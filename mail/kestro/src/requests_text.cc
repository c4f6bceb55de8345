// Text answers: plain properties, the subject, dates and the recipient-table
// fallback.
#include "common/byte_reader.h"
#include "date_text.h"
#include "output.h"
#include "property_lookup.h"
#include "request.h"
#include "value.h"

namespace kestro {

Status AppendPropertyText(Request& r, const NodeData& node, std::initializer_list<uint32_t> tags) {
  for (uint32_t t : tags) {
    RawProperty raw;
    Status status = LookupRawProperty(r.ctl, node, t, &raw);
    if (!status.ok()) return status;
    if (!raw.found) continue;
    r.found = true;
    r.matchedTag = t;
    ValueRange value(r.ctl);
    status = ResolveHnid(r.ctl, node, raw.value, r.rawBlock, &value);
    if (!status.ok()) return status;
    return AppendCountingFirst(r.ctl, r.out, value.data, value.size);
  }
  return Status::Ok();
}

namespace {

// When the message itself has none of the tags, the first row of its
// recipient table (subnode 0x692) answers. A recipient table names its
// recipients by display name, not by the received-by tags, so `TableLast`
// (when not 0) is tried there after the message's own tags.
template <uint32_t TableLast, uint32_t... Tags>
Status RecipientText(Request& r) {
  Status status = AppendPropertyText(r, *r.node, {Tags...});
  if (!status.ok() || r.found || !r.node->HasSubnodes()) return status;
  SubnodeList subnodes;
  status = r.node->Subnodes(&subnodes);
  if (!status.ok()) return status;
  SubnodeEntry table;
  if (!subnodes.Find(kRecipientTableNid, &table)) return Status::Ok();
  NodeData tableData(r.ctl);
  status = ReadNodeData(r.ctl, table.bidData, table.bidSub, &tableData);
  if (!status.ok()) return status;
  if (TableLast == 0) return AppendPropertyText(r, tableData, {Tags...});
  return AppendPropertyText(r, tableData, {Tags..., TableLast});
}

Status Subject(Request& r) {
  const uint32_t before = r.out->written;
  const Status status = AppendPropertyText(r, *r.node, {tag::kConversationTopic, tag::kSubject});
  if (!status.ok() || r.matchedTag != tag::kSubject || !r.out->buffer) return status;
  // Drop the subject prefix marker (0x01) and the prefix length after it:
  // up to two leading control bytes, the second only when the first was one.
  uint8_t* piece = static_cast<uint8_t*>(r.out->buffer) + before;
  const uint32_t length = r.out->written - before;
  uint32_t drop = 0;
  if (length >= 1 && piece[0] < 0x20) {
    drop = 1;
    if (length >= 2 && piece[1] < 0x20) drop = 2;
  }
  if (drop) {
    HostMove(r.ctl, piece, piece + drop, length - drop);
    r.out->written -= drop;
    r.out->needed -= drop;
  }
  return Status::Ok();
}

template <uint32_t Tag>
Status DateText(Request& r) {
  RawProperty raw;
  Status status = LookupRawProperty(r.ctl, *r.node, Tag, &raw);
  if (!status.ok() || !raw.found) return status;
  r.found = true;
  r.matchedTag = Tag;
  ValueRange value(r.ctl);
  status = ResolveHnid(r.ctl, *r.node, raw.value, false, &value);
  if (!status.ok()) return status;
  uint64_t fileTime;
  if (value.size != 8 || !common::ByteReader(value.data, value.size).PeekU64LeAt(0, &fileTime)) return Damaged("date value");
  char text[kDateTextLength + 1];
  if (!FormatFileTime(fileTime, text)) return IoError("date");
  return AppendCountingFirst(r.ctl, r.out, text, kDateTextLength);
}

}  // namespace

Status AnswerDisplayName(Request& r) { return AppendPropertyText(r, *r.node, {tag::kDisplayName}); }
Status AnswerSenderName(Request& r) {
  return AppendPropertyText(r, *r.node, {tag::kSentRepresentingName, tag::kSenderName});
}
Status AnswerSenderAddress(Request& r) {
  return AppendPropertyText(r, *r.node, {tag::kSentRepresentingAddress, tag::kSenderAddress});
}
Status AnswerNothing(Request&) { return Status::Ok(); }
Status AnswerSentDate(Request& r) { return DateText<tag::kClientSubmitTime>(r); }
Status AnswerRecipientName(Request& r) {
  return RecipientText<tag::kDisplayName, tag::kReceivedByName, tag::kReceivedRepresentingName>(r);
}
Status AnswerRecipientAddress(Request& r) {
  return RecipientText<0, tag::kReceivedByAddress, tag::kReceivedRepresentingAddress, tag::kEmailAddress>(r);
}
Status AnswerReceivedDate(Request& r) { return DateText<tag::kDeliveryTime>(r); }
Status AnswerSubject(Request& r) { return Subject(r); }
Status AnswerPlainBody(Request& r) { return AppendPropertyText(r, *r.node, {tag::kPlainBody}); }
Status AnswerHtmlBody(Request& r) { return AppendPropertyText(r, *r.node, {tag::kHtmlBody, tag::kHtmlBodyBinary}); }
Status AnswerAttachmentFileName(Request& r) {
  return AppendPropertyText(r, *r.node, {tag::kAttachLongFilename, tag::kAttachFilename});
}
Status AnswerTransportHeaders(Request& r) { return AppendPropertyText(r, *r.node, {tag::kTransportHeaders}); }

}  // namespace kestro
