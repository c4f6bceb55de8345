// What every request handler works with, and the handlers' shared helpers.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "kestro_driver.h"
#include "node_data.h"
#include "status.h"

namespace kestro {

// Property tags (id in the high 16 bits, type in the low 16 bits).
namespace tag {
inline constexpr uint32_t kDisplayName = 0x3001001E;
inline constexpr uint32_t kSentRepresentingName = 0x0042001E;
inline constexpr uint32_t kSenderName = 0x0C1A001E;
inline constexpr uint32_t kSentRepresentingAddress = 0x0065001E;
inline constexpr uint32_t kSenderAddress = 0x0C1F001E;
inline constexpr uint32_t kClientSubmitTime = 0x00390040;
inline constexpr uint32_t kReceivedByName = 0x0040001E;
inline constexpr uint32_t kReceivedRepresentingName = 0x0044001E;
inline constexpr uint32_t kReceivedByAddress = 0x0076001E;
inline constexpr uint32_t kReceivedRepresentingAddress = 0x0078001E;
inline constexpr uint32_t kEmailAddress = 0x3003001E;
inline constexpr uint32_t kDeliveryTime = 0x0E060040;
inline constexpr uint32_t kConversationTopic = 0x0070001E;
inline constexpr uint32_t kSubject = 0x0037001E;
inline constexpr uint32_t kPlainBody = 0x1000001E;
inline constexpr uint32_t kHtmlBody = 0x1013001E;
// Real stores keep the HTML body as binary; both forms are looked up.
inline constexpr uint32_t kHtmlBodyBinary = 0x10130102;
inline constexpr uint32_t kAttachLongFilename = 0x3707001E;
inline constexpr uint32_t kAttachFilename = 0x3704001E;
inline constexpr uint32_t kAttachSize = 0x0E200003;
inline constexpr uint32_t kTransportHeaders = 0x007D001E;
inline constexpr uint32_t kAttachData = 0x37010102;
inline constexpr uint32_t kCodePage = 0x3FFD0003;
inline constexpr uint32_t kCompressedRtf = 0x10090102;
}  // namespace tag

inline constexpr uint32_t kRecipientTableNid = 0x692;
inline bool IsAttachmentNid(uint32_t nid) { return (nid & 0xF) == 5; }
inline bool IsMessageNid(uint32_t nid) { return (nid & 0xF) == 4; }

struct Request {
  Request(CtlStruct* control, ObjectRequest* requestWords, DataChunk* output, const NodeData* nodeData)
      : ctl(control), words(requestWords), out(output), node(nodeData) {}

  CtlStruct* ctl;
  ObjectRequest* words;  // the driver's copy; word 1 is the node table index
  DataChunk* out;
  const NodeData* node;  // null for the codes answered from the node table
  bool rawBlock = false; // code 106: block lists are returned unexpanded
  bool found = false;
  uint32_t matchedTag = 0;
  // Set when the node table could not grow (embedded-message registration);
  // the boundary keeps it as the control structure's last status.
  Status tableGrowthFailure;

  uint32_t Nid() const { return ctl->nodeTable.entries[words->handle].nid; }
};

// Tries `tags` in order on `node`; the first present one is resolved and
// appended by the counting-first rule. Nothing found: success, nothing written.
Status AppendPropertyText(Request& r, const NodeData& node, std::initializer_list<uint32_t> tags);

// Formats a message id ("%x@suffix") into `text`; returns its length.
uint32_t FormatMessageId(uint32_t nid, char* text, uint32_t capacity);

using Handler = Status (*)(Request&);

// The handlers, one per request code (request_table.cc pairs them with
// their codes). Answers from the node's data (requests_text.cc):
Status AnswerDisplayName(Request& r);
Status AnswerSenderName(Request& r);
Status AnswerSenderAddress(Request& r);
Status AnswerNothing(Request& r);
Status AnswerSentDate(Request& r);
Status AnswerRecipientName(Request& r);
Status AnswerRecipientAddress(Request& r);
Status AnswerReceivedDate(Request& r);
Status AnswerSubject(Request& r);
Status AnswerPlainBody(Request& r);
Status AnswerHtmlBody(Request& r);
Status AnswerAttachmentFileName(Request& r);
Status AnswerTransportHeaders(Request& r);
// (requests_attachments.cc)
Status AnswerAttachmentCount(Request& r);
Status AnswerAttachmentChunk(Request& r);
Status AnswerAttachmentList(Request& r);
Status AnswerAttachmentId(Request& r);
Status AnswerAttachmentSize(Request& r);
Status AnswerAttachmentDataUnexpanded(Request& r);
// (requests_rtf.cc)
Status AnswerCodePage(Request& r);
Status AnswerRtfAsText(Request& r);
Status AnswerRtfAsBytes(Request& r);
Status AnswerRtfOnly(Request& r);
// Answers from the node table alone (requests_paths.cc):
Status AnswerMessageId(Request& r);
Status AnswerNodeIdPath(Request& r);
Status AnswerFolderNamePath(Request& r);

}  // namespace kestro
