#include "request_table.h"

#include <iterator>

#include "kestro_driver.h"

namespace kestro {

namespace {

constexpr RequestSource kData = RequestSource::kNodeData;
constexpr RequestSource kTable = RequestSource::kNodeTable;

constexpr RequestEntry kRequests[] = {
    {KESTRO_REQUEST_DISPLAY_NAME, AnswerDisplayName, kData},
    {KESTRO_REQUEST_MESSAGE_ID, AnswerMessageId, kTable},
    {KESTRO_REQUEST_SENDER_NAME, AnswerSenderName, kData},
    {KESTRO_REQUEST_SENDER_ADDRESS, AnswerSenderAddress, kData},
    {KESTRO_REQUEST_EMPTY_24, AnswerNothing, kData},
    {KESTRO_REQUEST_SENT_DATE, AnswerSentDate, kData},
    {KESTRO_REQUEST_RECIPIENT_NAME, AnswerRecipientName, kData},
    {KESTRO_REQUEST_RECIPIENT_ADDRESS, AnswerRecipientAddress, kData},
    {KESTRO_REQUEST_EMPTY_30, AnswerNothing, kData},
    {KESTRO_REQUEST_RECEIVED_DATE, AnswerReceivedDate, kData},
    {KESTRO_REQUEST_SUBJECT, AnswerSubject, kData},
    {KESTRO_REQUEST_PLAIN_BODY, AnswerPlainBody, kData},
    {KESTRO_REQUEST_HTML_BODY, AnswerHtmlBody, kData},
    {KESTRO_REQUEST_ATTACHMENT_COUNT, AnswerAttachmentCount, kData},
    {KESTRO_REQUEST_ATTACHMENT_FILE_NAME, AnswerAttachmentFileName, kData},
    {KESTRO_REQUEST_ATTACHMENT_CHUNK, AnswerAttachmentChunk, kData},
    {KESTRO_REQUEST_ATTACHMENT_LIST, AnswerAttachmentList, kData},
    {KESTRO_REQUEST_ATTACHMENT_ID, AnswerAttachmentId, kData},
    {KESTRO_REQUEST_ATTACHMENT_SIZE, AnswerAttachmentSize, kData},
    {KESTRO_REQUEST_CODE_PAGE, AnswerCodePage, kData},
    {KESTRO_REQUEST_NODE_ID_PATH, AnswerNodeIdPath, kTable},
    {KESTRO_REQUEST_TRANSPORT_HEADERS, AnswerTransportHeaders, kData},
    {KESTRO_REQUEST_FOLDER_NAME_PATH, AnswerFolderNamePath, kTable},
    {KESTRO_REQUEST_RTF_AS_TEXT, AnswerRtfAsText, kData},
    {KESTRO_REQUEST_ATTACHMENT_DATA_RAW, AnswerAttachmentDataUnexpanded, kData},
    {KESTRO_REQUEST_RTF_AS_BYTES, AnswerRtfAsBytes, kData},
    {KESTRO_REQUEST_RTF_ONLY, AnswerRtfOnly, kData},
};

constexpr bool Ascending() {
  for (size_t i = 1; i < std::size(kRequests); ++i)
    if (kRequests[i - 1].code >= kRequests[i].code) return false;
  return true;
}
static_assert(Ascending(), "request codes are listed once each, in ascending order");

// Every request asks for its entry: a direct index by code, not a search.
constexpr uint32_t kCodeLimit = kRequests[std::size(kRequests) - 1].code + 1;
constexpr uint8_t kNoEntry = 0xFF;
static_assert(std::size(kRequests) < kNoEntry);

struct CodeIndex {
  uint8_t entry[kCodeLimit];
};

constexpr CodeIndex MakeCodeIndex() {
  CodeIndex index{};
  for (uint32_t code = 0; code < kCodeLimit; ++code) index.entry[code] = kNoEntry;
  for (size_t i = 0; i < std::size(kRequests); ++i) index.entry[kRequests[i].code] = static_cast<uint8_t>(i);
  return index;
}

constexpr CodeIndex kCodeIndex = MakeCodeIndex();

}  // namespace

const RequestEntry* FindRequest(uint32_t code) {
  if (code >= kCodeLimit || kCodeIndex.entry[code] == kNoEntry) return nullptr;
  return &kRequests[kCodeIndex.entry[code]];
}

std::span<const RequestEntry> RequestTable() { return kRequests; }

}  // namespace kestro
