// The driver against stores written by the test builder: recognition,
// loading, enumeration, every request code, and damaged input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "btree_loader.h"
#include "common/byte_order.h"
#include "memory_host.h"
#include "node_data.h"
#include "platform/dynamic_library.h"
#include "request_helpers.h"
#include "store_builder.h"
#include "store_header.h"

namespace kestro_test {
namespace {

using namespace kestro;

// Node ids the sample store uses. A message id has 4 in its low five bits (0x200024 & 0x1F = 4, as
// the nested-message test checks). The folder ids here, kRoot included, have 2 there, and kRoot
// names itself as its own parent.
constexpr uint32_t kRoot = 0x122;
constexpr uint32_t kTop = 0x8022;
constexpr uint32_t kInbox = 0x8042;
constexpr uint32_t kSub = 0x8062;
constexpr uint32_t kMessage = 0x200024;
constexpr uint32_t kBare = 0x200044;
// The most data one block of this format holds.
constexpr uint32_t kMaxBlockData = 8176;
// 2003-01-02 03:04:05.678 UTC as a FILETIME.
constexpr uint64_t kSampleTime = 126859502456780000ULL;

std::string PatternText(size_t n, uint8_t seed);

// Byte i is seed + 7·i cut to eight bits, so seed 1 gives 1, 8, 15, and so on. Because 7 is odd,
// the run only repeats after 256 bytes.
Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

// The same bytes as a string, so they can be compared with an Answer's text.
std::string PatternText(size_t n, uint8_t seed) {
  const Bytes b = Pattern(n, seed);
  return std::string(b.begin(), b.end());
}

// A store with a folder tree, one full message (attachments: a file held in
// a block list, an embedded message, another file) and one bare message.
Bytes SampleStore(uint8_t crypt = 1) {
  // The argument picks how the builder encodes node data. The driver reads 0 and 1 alike. With 2
  // the store still loads, but reading node data fails with KESTRO_BAD_ENCODING.
  StoreBuilder b(crypt);
  // The root folder is its own parent and has an empty name. It adds nothing to a folder name
  // path, which is why the path for kTop is empty.
  b.AddFolder(kRoot, kRoot, "");
  b.AddFolder(kTop, kRoot, "Top of Personal Folders");
  b.AddFolder(kInbox, kTop, "Inbox");
  b.AddFolder(kSub, kInbox, "Sub");

  // The last two fields of the data value split its 20000 bytes into a block list of blocks of at
  // most kMaxBlockData: 8176 + 8176 + 3648. These are the three chunks the Attachments test reads
  // back. The attachment list names this file by its longer string.
  const NodeRef firstFile = b.PropertyNode({StringProp(0x3707001E, "report-long.pdf"),
                                            StringProp(0x3704001E, "report.pdf"), IntProp(0x0E200003, 20000),
                                            Prop{0x37010102, Pattern(20000, 1), true, kMaxBlockData}});
  const NodeRef innerMessage = b.PropertyNode({StringProp(0x0037001E, "Inner"), StringProp(0x1000001E, "inner body")});
  // An attachment whose subnode 0x8004 holds the inner message. Asking for the attachment list
  // registers 0x8004 as a message of its own.
  const NodeRef embedding = b.PropertyNode({IntProp(0x37050003, 5)}, {SubnodeRef{0x8004, innerMessage}});
  const NodeRef secondFile = b.PropertyNode({StringProp(0x3704001E, "b.txt"), Prop{0x37010102, Text("hello")}});
  // The recipient table. Its first row answers both the recipient name and the recipient address
  // requests.
  const NodeRef recipients = b.TableNode({StringProp(0x3001001E, "Rita Recipient"),
                                          StringProp(0x3003001E, "rita@example.org")});
  // Two bytes come before the subject text. The subject request drops them, but a size query still
  // counts them: 2 + 9 = 11.
  Bytes subject{0x01, 0x04};
  for (char c : std::string("RE: Hello")) subject.push_back(static_cast<uint8_t>(c));
  // The received time is 10000 ticks of 100 ns after the sent time, one millisecond, so the two
  // dates read .678 and .679. The 6000-byte plain body sits in blocks of 2500: 2500 + 2500 + 1000.
  // Subnodes 0x25, 0x45 and 0x65 are the three attachments in list order. The attachment id
  // request answers the first as "37", which is 0x25 in decimal.
  const NodeRef message = b.PropertyNode(
      {Prop{0x0037001E, subject}, StringProp(0x0C1A001E, "Sam Sender"), StringProp(0x0C1F001E, "sam@example.org"),
       TimeProp(0x00390040, kSampleTime), TimeProp(0x0E060040, kSampleTime + 10000),
       Prop{0x1000001E, Pattern(6000, 3), true, 2500}, StringProp(0x007D001E, "X-Header: 1\r\n"),
       Prop{0x10090102, Bytes{0x0A, 0xFF}}, IntProp(0x3FFD0003, 932), StringProp(0x3001001F, "wide")},
      {SubnodeRef{0x25, firstFile}, SubnodeRef{0x45, embedding}, SubnodeRef{0x65, secondFile},
       SubnodeRef{0x692, recipients}});
  // AddNode takes the node id, the node and the parent folder. When Inbox is enumerated, kMessage
  // comes before kBare.
  b.AddNode(kMessage, message, kInbox);
  // A message with one value and no subnodes. It has no attachments, no sender and no code page,
  // and a chunk request on it gives KESTRO_DAMAGED.
  b.AddNode(kBare, b.PropertyNode({Prop{0x10090102, Bytes{1, 2, 3}}}), kInbox);
  return b.Build();
}

// Recognition needs the end-of-file offset in the header to equal the byte count, so one byte more
// or one byte less is rejected. A buffer shorter than the header is reported as a short read, not
// a rejection.
TEST(Recognition, AcceptsOnlyStoresWhoseSizeMatches) {
  const Bytes good = SampleStore();
  struct Case {
    const char* name;
    Bytes bytes;
    uint32_t status;
  } cases[] = {
      {"good", good, KESTRO_OK},
      {"one byte longer", [&] { Bytes b = good; b.push_back(0); return b; }(), KESTRO_NOT_A_STORE},
      {"one byte shorter", [&] { Bytes b = good; b.pop_back(); return b; }(), KESTRO_NOT_A_STORE},
      {"wrong magic", [&] { Bytes b = good; b[0] = 'X'; return b; }(), KESTRO_NOT_A_STORE},
      // The 64-bit variant keeps its end-of-file offset elsewhere.
      {"64-bit layout", [&] { Bytes b = good; b[10] = 23; common::StoreU32Le(&b[kFileEofOffset], 0); return b; }(), KESTRO_NOT_A_STORE},
      {"shorter than the header", Bytes(good.begin(), good.begin() + kHeaderBytesRead - 1), KESTRO_SHORT_READ},
  };
  // Each case gets a fresh host. The control structure is set up with cdInitCtlStruct before
  // cdCheckFile reads it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryHost host(c.bytes);
    cdInitCtlStruct(host.Ctl());
    EXPECT_EQ(cdCheckFile(host.Ctl()), c.status);
  }
}

// Tree pages are not decoded, so encoding 2 passes loading and still yields a root container. Only
// reading a node's data shows that the encoding is wrong.
TEST(Loading, PlainAndPermutedStoresReadAlikeAndOtherEncodingsFailOnRead) {
  for (uint8_t crypt : {uint8_t{0}, uint8_t{1}}) {
    MemoryHost host(SampleStore(crypt));
    ASSERT_EQ(host.Load(), KESTRO_OK);
    EXPECT_EQ(Ask(host.Ctl(), kInbox, KESTRO_REQUEST_DISPLAY_NAME).text, "Inbox");
  }
  MemoryHost cyclic(SampleStore(2));
  ASSERT_EQ(cyclic.Load(), KESTRO_OK);  // tree pages are never decoded
  uint32_t root;
  EXPECT_EQ(cdGetRootContainer(cyclic.Ctl(), &root), KESTRO_OK);
  EXPECT_EQ(Ask(cyclic.Ctl(), kInbox, KESTRO_REQUEST_DISPLAY_NAME).status, KESTRO_BAD_ENCODING);
}

// Writing the block-tree page type into the node tree root's repeated type byte makes that page's
// two type bytes disagree. cdInit still returns KESTRO_OK and records the failure in lastStatus.
// No node tree is built, so there is no root container either before or after.
TEST(Loading, NodeRootWithMismatchedTypeBytesLeavesNoNodes) {
  Bytes store = SampleStore();
  const uint32_t nodeRoot = common::LoadU32Le(&store[kNodeTreeRootOffset]);
  store[nodeRoot + kPageTypeRepeatOffset] = kBlockTreePageType;
  MemoryHost host(store);
  uint32_t root;
  cdInitCtlStruct(host.Ctl());
  EXPECT_EQ(cdGetRootContainer(host.Ctl(), &root), KESTRO_NO_NODES);  // before loading
  EXPECT_EQ(cdInit(host.Ctl()), KESTRO_OK);
  EXPECT_EQ(host.Ctl()->lastStatus, KESTRO_NOT_A_STORE);
  EXPECT_EQ(cdGetRootContainer(host.Ctl(), &root), KESTRO_NO_NODES);
}

// The root page is marked as level 1 with one entry whose child is its own offset, so following
// children would never end. The load call still returns KESTRO_OK, and the walk's outcome shows up
// only as KESTRO_DAMAGED in lastStatus.
TEST(Loading, TreeThatPointsBackAtItselfEndsAsDamaged) {
  Bytes store = SampleStore();
  const uint32_t blockRoot = common::LoadU32Le(&store[kBlockTreeRootOffset]);
  // Turn the root into an intermediate page whose only child is itself.
  store[blockRoot + kPageEntryCountOffset] = 1;
  store[blockRoot + kPageLevelOffset] = 1;
  common::StoreU32Le(&store[blockRoot + kChildOffsetInEntry], blockRoot);
  MemoryHost host(store);
  EXPECT_EQ(host.Load(), KESTRO_OK);
  EXPECT_EQ(host.Ctl()->lastStatus, KESTRO_DAMAGED);
}

// 40 folders of 60 messages give 2400 message nodes plus 41 folders, enough for multi-level trees.
// Folder f gets 0x8002 + 0x20·f. Message m of folder f gets 0x200004 + 0x20·(60f + m), so the last
// one is 0x200004 + 0x20·2399 = 0x212BE4.
TEST(Enumeration, WalksFoldersAndThousandsOfMessagesThroughMultiLevelTrees) {
  StoreBuilder b(1);
  b.AddFolder(kRoot, kRoot, "");
  const int kFolders = 40, kPerFolder = 60;
  for (int f = 0; f < kFolders; ++f) {
    const uint32_t folder = 0x8002 + 0x20 * static_cast<uint32_t>(f);
    b.AddFolder(folder, kRoot, "F" + std::to_string(f));
    for (int m = 0; m < kPerFolder; ++m) {
      const uint32_t nid = 0x200004 + 0x20 * static_cast<uint32_t>(f * kPerFolder + m);
      b.AddNode(nid, b.PropertyNode({StringProp(0x0037001E, "m" + std::to_string(m))}), folder);
    }
  }
  MemoryHost host(b.Build());
  ASSERT_EQ(host.Load(), KESTRO_OK);
  ASSERT_EQ(host.Ctl()->lastStatus, KESTRO_OK);
  int folders = 0, messages = 0;
  uint32_t folder;
  // Enumeration stops at the first nonzero status. Each next call takes the item just returned,
  // and each folder's messages must come back in insertion order, which the subjects "m0", "m1"
  // and so on check.
  for (uint32_t s = cdGetFirstSubContainer(host.Ctl(), kRoot, &folder); s == 0;
       s = cdGetNextSubContainer(host.Ctl(), folder, &folder)) {
    ++folders;
    int inFolder = 0;
    uint32_t m;
    for (uint32_t t = cdGetFirstMsg(host.Ctl(), folder, &m); t == 0; t = cdGetNextMsg(host.Ctl(), m, &m)) {
      EXPECT_EQ(Ask(host.Ctl(), m, KESTRO_REQUEST_SUBJECT).text, "m" + std::to_string(inFolder));
      ++inFolder;
    }
    messages += inFolder;
  }
  EXPECT_EQ(folders, kFolders);
  EXPECT_EQ(messages, kFolders * kPerFolder);
}

// Handle 0 and handles the table doesn't hold give KESTRO_UNKNOWN. A known node with nothing below
// it gives KESTRO_NO_MORE, and so does asking past the last item of a list.
TEST(Enumeration, HandlesAndEnds) {
  MemoryHost host(SampleStore());
  ASSERT_EQ(host.Load(), KESTRO_OK);
  CtlStruct* c = host.Ctl();
  uint32_t out;
  EXPECT_EQ(cdGetFirstSubContainer(c, 0, &out), KESTRO_UNKNOWN);
  EXPECT_EQ(cdGetFirstSubContainer(c, kMessage, &out), KESTRO_NO_MORE);
  EXPECT_EQ(cdGetNextSubContainer(c, 0x999, &out), KESTRO_UNKNOWN);
  ASSERT_EQ(cdGetFirstSubContainer(c, kInbox, &out), KESTRO_OK);
  EXPECT_EQ(out, kSub);
  EXPECT_EQ(cdGetNextSubContainer(c, kSub, &out), KESTRO_NO_MORE);
  ASSERT_EQ(cdGetFirstMsg(c, kInbox, &out), KESTRO_OK);
  EXPECT_EQ(out, kMessage);
  ASSERT_EQ(cdGetNextMsg(c, kMessage, &out), KESTRO_OK);
  EXPECT_EQ(out, kBare);
  EXPECT_EQ(cdGetNextMsg(c, kBare, &out), KESTRO_NO_MORE);
  // cdGetInfo takes no control structure, so it works before any store is loaded.
  KestroDriverInfo info;
  EXPECT_EQ(cdGetInfo(&info), KESTRO_OK);
  EXPECT_EQ(info.signature, 0x20535044u);
  EXPECT_EQ(info.value24, 24u);
  EXPECT_EQ(info.value128, 128u);
}

// Each test gets its own host holding SampleStore(). The member is built before SetUp, which then
// loads it.
class SampleMessage : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(host_.Load(), KESTRO_OK); }
  CtlStruct* ctl() { return host_.Ctl(); }
  MemoryHost host_{SampleStore()};
};

// The message id is the node id in hex followed by a fixed domain. A folder name path joins the
// names of the folders below the root with '|'. RTF as text writes each byte as '=' plus two hex
// digits, three characters per byte. Absent values answer KESTRO_OK with empty text.
TEST_F(SampleMessage, TextPropertiesDatesAndIds) {
  struct Case {
    uint32_t handle, code;
    std::string text;
  } cases[] = {
      {kInbox, KESTRO_REQUEST_DISPLAY_NAME, "Inbox"},
      {kMessage, KESTRO_REQUEST_SENDER_NAME, "Sam Sender"},            // sent-representing name absent: sender name
      {kMessage, KESTRO_REQUEST_SENDER_ADDRESS, "sam@example.org"},
      {kMessage, KESTRO_REQUEST_SENT_DATE, "2003-01-02 03:04:05.678"},
      {kMessage, KESTRO_REQUEST_RECEIVED_DATE, "2003-01-02 03:04:05.679"},
      {kMessage, KESTRO_REQUEST_SUBJECT, "RE: Hello"},             // prefix marker and length removed
      {kMessage, KESTRO_REQUEST_TRANSPORT_HEADERS, "X-Header: 1\r\n"},
      {kMessage, KESTRO_REQUEST_MESSAGE_ID, "200024@kestro.local"},
      {kMessage, KESTRO_REQUEST_RECIPIENT_NAME, "Rita Recipient"},        // the table's display name
      {kMessage, KESTRO_REQUEST_RECIPIENT_ADDRESS, "rita@example.org"},      // from the recipient table
      {kMessage, KESTRO_REQUEST_FOLDER_NAME_PATH, "Top of Personal Folders|Inbox"},
      {kMessage, KESTRO_REQUEST_RTF_AS_TEXT, "=0A=FF"},
      {kMessage, KESTRO_REQUEST_RTF_AS_BYTES, std::string("\x0A\xFF")},
      {kMessage, KESTRO_REQUEST_EMPTY_24, ""},
      {kBare, KESTRO_REQUEST_SENDER_NAME, ""},
      {kBare, KESTRO_REQUEST_RECIPIENT_NAME, ""},
      {kTop, KESTRO_REQUEST_FOLDER_NAME_PATH, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const Answer a = Ask(ctl(), c.handle, c.code);
    EXPECT_EQ(a.status, KESTRO_OK);
    EXPECT_EQ(a.text, c.text);
  }
  // An absent value needs zero bytes.
  EXPECT_EQ(Ask(ctl(), kBare, KESTRO_REQUEST_SENDER_NAME).needed, 0u);
  // The 6000 bytes are read from blocks of 2500, 2500 and 1000 and must be joined in order.
  EXPECT_TRUE(Ask(ctl(), kMessage, KESTRO_REQUEST_PLAIN_BODY).text == PatternText(6000, 3));  // joined from its block list
}

// The fourth argument of Ask is the output capacity, and 0 makes a size query. The sender name is
// 10 bytes, so a capacity of 4 fails with KESTRO_BUFFER_TOO_SMALL, reports the 10 bytes needed and
// writes nothing.
TEST_F(SampleMessage, AppendRules) {
  // Counting first: a size query counts the whole subject, prefix included.
  const Answer query = Ask(ctl(), kMessage, KESTRO_REQUEST_SUBJECT, 0);
  EXPECT_EQ(query.status, KESTRO_OK);
  EXPECT_EQ(query.needed, 11u);
  const Answer small = Ask(ctl(), kMessage, KESTRO_REQUEST_SENDER_NAME, 4);
  EXPECT_EQ(small.status, KESTRO_BUFFER_TOO_SMALL);
  EXPECT_EQ(small.needed, 10u);
  EXPECT_EQ(small.text, "");
  // Capacity first: fails even as a size query.
  ObjectRequest w{};
  w.word4 = 0;
  EXPECT_EQ(Ask(ctl(), kMessage, KESTRO_REQUEST_ATTACHMENT_ID, 0, w).status, KESTRO_BUFFER_TOO_SMALL);
  EXPECT_EQ(Ask(ctl(), kMessage, KESTRO_REQUEST_ATTACHMENT_ID, 64, w).text, "37");
  // Appending continues what the record holds.
  std::string buffer(64, '\0');
  // The record already counts 3 bytes as written, so the driver appends after "ab|" and written
  // becomes 3 + 5 = 8. The replace keeps the string at 64 bytes, so buffer.data() stays valid.
  DataChunk out{64, 3, 3, 0, buffer.data()};
  buffer.replace(0, 3, "ab|");
  // The code comes first, then the handle, and no separator is given.
  ObjectRequest r{KESTRO_REQUEST_DISPLAY_NAME, kInbox, 0, 0, 0, 0, nullptr};
  ASSERT_EQ(cdGetObjectData(ctl(), &r, &out), KESTRO_OK);
  EXPECT_EQ(buffer.substr(0, out.written), "ab|Inbox");
}

// The path holds four little-endian 32-bit node ids from the root down to the message, 4 × 4 = 16
// bytes. A capacity of 8 therefore gives KESTRO_BUFFER_TOO_SMALL with 16 needed.
TEST_F(SampleMessage, NodeIdPath) {
  const Answer a = Ask(ctl(), kMessage, KESTRO_REQUEST_NODE_ID_PATH);
  ASSERT_EQ(a.status, KESTRO_OK);
  ASSERT_EQ(a.text.size(), 16u);
  const auto* p = reinterpret_cast<const unsigned char*>(a.text.data());
  EXPECT_EQ(common::LoadU32Le(p), kRoot);
  EXPECT_EQ(common::LoadU32Le(p + 4), kTop);
  EXPECT_EQ(common::LoadU32Le(p + 8), kInbox);
  EXPECT_EQ(common::LoadU32Le(p + 12), kMessage);
  const Answer tight = Ask(ctl(), kMessage, KESTRO_REQUEST_NODE_ID_PATH, 8);
  EXPECT_EQ(tight.status, KESTRO_BUFFER_TOO_SMALL);
  EXPECT_EQ(tight.needed, 16u);
}

// The attachment count and attachment size come back in word3. word4 selects an attachment, 0 to 2
// here, so index 3 gives KESTRO_NOT_THERE.
TEST_F(SampleMessage, Attachments) {
  EXPECT_EQ(Ask(ctl(), kMessage, KESTRO_REQUEST_ATTACHMENT_COUNT).words.word3, 3u);
  EXPECT_EQ(Ask(ctl(), kBare, KESTRO_REQUEST_ATTACHMENT_COUNT).words.word3, 0u);
  ObjectRequest w{};
  w.word4 = 3;
  EXPECT_EQ(Ask(ctl(), kMessage, KESTRO_REQUEST_ATTACHMENT_ID, 64, w).status, KESTRO_NOT_THERE);
  w.word4 = 0;
  EXPECT_EQ(Ask(ctl(), kMessage, KESTRO_REQUEST_ATTACHMENT_SIZE, 64, w).words.word3, 20000u);
  // Chunks are the blocks of the block list; one past the last is 10.
  std::string joined;
  // For chunk requests, word4 holds the attachment's subnode id and word3 the chunk index. 20000
  // bytes in blocks of 8176 give 8176, 8176 and 20000 − 16352 = 3648.
  w.word4 = 0x25;
  for (uint32_t chunk = 0; chunk < 3; ++chunk) {
    w.word3 = chunk;
    const Answer a = Ask(ctl(), kMessage, KESTRO_REQUEST_ATTACHMENT_CHUNK, 64 * 1024, w);
    ASSERT_EQ(a.status, KESTRO_OK);
    EXPECT_EQ(a.text.size(), chunk < 2 ? kMaxBlockData : 20000 - 2 * kMaxBlockData);
    joined += a.text;
  }
  EXPECT_TRUE(joined == PatternText(20000, 1));
  // With a buffer too small for the next block: 13, needed raised by the block.
  w.word3 = 0;
  // A 100-byte buffer cannot take the 8176-byte first block, so needed reports the whole block.
  const Answer tight = Ask(ctl(), kMessage, KESTRO_REQUEST_ATTACHMENT_CHUNK, 100, w);
  EXPECT_EQ(tight.status, KESTRO_BUFFER_TOO_SMALL);
  EXPECT_EQ(tight.needed, kMaxBlockData);
  w.word3 = 3;
  EXPECT_EQ(Ask(ctl(), kMessage, KESTRO_REQUEST_ATTACHMENT_CHUNK, 64, w).status, KESTRO_NOT_THERE);
  // A value in the heap is chunk 0 only.
  w.word4 = 0x65;
  w.word3 = 0;
  EXPECT_EQ(Ask(ctl(), kMessage, KESTRO_REQUEST_ATTACHMENT_CHUNK, 64, w).text, "hello");
  w.word3 = 1;
  EXPECT_EQ(Ask(ctl(), kMessage, KESTRO_REQUEST_ATTACHMENT_CHUNK, 64, w).status, KESTRO_NOT_THERE);
  // A message without a subnode list has no chunks to give.
  EXPECT_EQ(Ask(ctl(), kBare, KESTRO_REQUEST_ATTACHMENT_CHUNK, 64, w).status, KESTRO_DAMAGED);
}

// The separator record supplies the single '|' placed between attachment names.
TEST_F(SampleMessage, AttachmentListRegistersEmbeddedMessages) {
  DataChunk separator{1, 0, 1, 0, const_cast<char*>("|")};
  ObjectRequest w{};
  w.separator = &separator;
  EXPECT_EQ(Ask(ctl(), 0x8004, KESTRO_REQUEST_SUBJECT).status, KESTRO_UNKNOWN);  // not yet registered
  // A capacity of 10 fails but still reports what is needed: 15 + 1 + 25 + 1 + 5 = 47 bytes for
  // the full list.
  const Answer sizeOnly = Ask(ctl(), kMessage, KESTRO_REQUEST_ATTACHMENT_LIST, 10, w);
  EXPECT_EQ(sizeOnly.status, KESTRO_BUFFER_TOO_SMALL);
  // The file attachment is listed by its longer name. The embedded message appears as "{ATTMSG}"
  // plus its id and becomes a message below kMessage, where cdGetFirstMsg finds it.
  const Answer a = Ask(ctl(), kMessage, KESTRO_REQUEST_ATTACHMENT_LIST, 256, w);
  ASSERT_EQ(a.status, KESTRO_OK);
  EXPECT_EQ(a.text, "report-long.pdf|{ATTMSG}8004@kestro.local|b.txt");
  EXPECT_EQ(sizeOnly.needed, a.text.size());
  EXPECT_EQ(Ask(ctl(), 0x8004, KESTRO_REQUEST_SUBJECT).text, "Inner");
  EXPECT_EQ(Ask(ctl(), 0x8004, KESTRO_REQUEST_PLAIN_BODY).text, "inner body");
  uint32_t child;
  ASSERT_EQ(cdGetFirstMsg(ctl(), kMessage, &child), KESTRO_OK);
  EXPECT_EQ(child, 0x8004u);
  // Asking again registers nothing new.
  const uint32_t nodes = ctl()->nodeTable.count;
  EXPECT_EQ(Ask(ctl(), kMessage, KESTRO_REQUEST_ATTACHMENT_LIST, 256, w).text, a.text);
  EXPECT_EQ(ctl()->nodeTable.count, nodes);
}

// word3 of the RTF-only answer is 0 when a plain body exists. It is 1 for the bare message, which
// holds only the RTF value. Folders have no such value at all.
TEST_F(SampleMessage, RtfCodePageAndOddRequests) {
  EXPECT_EQ(Ask(ctl(), kMessage, KESTRO_REQUEST_RTF_ONLY).words.word3, 0u);
  EXPECT_EQ(Ask(ctl(), kBare, KESTRO_REQUEST_RTF_ONLY).words.word3, 1u);
  EXPECT_EQ(Ask(ctl(), kInbox, KESTRO_REQUEST_RTF_ONLY).status, KESTRO_NOT_THERE);
  EXPECT_EQ(Ask(ctl(), kInbox, KESTRO_REQUEST_RTF_AS_TEXT).status, KESTRO_NOT_THERE);
  // The code page comes back in word5.
  EXPECT_EQ(Ask(ctl(), kMessage, KESTRO_REQUEST_CODE_PAGE).words.word5, 932u);
  EXPECT_EQ(Ask(ctl(), kBare, KESTRO_REQUEST_CODE_PAGE).status, KESTRO_NOT_THERE);
  EXPECT_EQ(Ask(ctl(), kMessage, 11).status, KESTRO_UNKNOWN);  // 11 is no request code
  // A 16-bit string does not answer an 8-bit string tag.
  EXPECT_EQ(Ask(ctl(), kInbox, KESTRO_REQUEST_DISPLAY_NAME).text, "Inbox");
  // A request with an unknown handle must leave every field of the request unchanged, which the
  // comparison checks byte by byte.
  ObjectRequest untouched{KESTRO_REQUEST_SUBJECT, 0x777, 1, 2, 3, 4, nullptr};
  ObjectRequest copy = untouched;
  DataChunk out{};
  EXPECT_EQ(cdGetObjectData(ctl(), &copy, &out), KESTRO_UNKNOWN);
  EXPECT_EQ(std::memcmp(&copy, &untouched, sizeof copy), 0);
  // The table-index entry point takes the node's index and has no
  // node-table codes.
  uint32_t inboxIndex = 0;
  while (ctl()->nodeTable.entries[inboxIndex].nid != kInbox) ++inboxIndex;
  // cdGetObjectDataV1 reads the handle field as an index into nodeTable.entries. The index for
  // kInbox is found by scanning the entries.
  char name[16];
  DataChunk named{sizeof name, 0, 0, 0, name};
  ObjectRequest byIndex{KESTRO_REQUEST_DISPLAY_NAME, inboxIndex, 0, 0, 0, 0, nullptr};
  EXPECT_EQ(cdGetObjectDataV1(ctl(), &byIndex, &named), KESTRO_OK);
  EXPECT_EQ(std::string(name, named.written), "Inbox");
  // This entry point does not serve the message id code, and an index equal to the count is past
  // the end.
  ObjectRequest v1{KESTRO_REQUEST_MESSAGE_ID, inboxIndex, 0, 0, 0, 0, nullptr};
  EXPECT_EQ(cdGetObjectDataV1(ctl(), &v1, &out), KESTRO_UNKNOWN);
  ObjectRequest pastEnd{KESTRO_REQUEST_DISPLAY_NAME, ctl()->nodeTable.count, 0, 0, 0, 0, nullptr};
  EXPECT_EQ(cdGetObjectDataV1(ctl(), &pastEnd, &out), KESTRO_UNKNOWN);
}

// The value is stored under a 16-bit string tag while the display name request asks for the 8-bit
// tag. The request therefore succeeds with nothing to write.
TEST(Requests, Wide16BitStringIsNotFoundByAn8BitTag) {
  StoreBuilder b(1);
  b.AddFolder(kRoot, kRoot, "");
  b.AddNode(kInbox, b.PropertyNode({StringProp(0x3001001F, "w\0i")}), kRoot);
  MemoryHost host(b.Build());
  ASSERT_EQ(host.Load(), KESTRO_OK);
  const Answer a = Ask(host.Ctl(), kInbox, KESTRO_REQUEST_DISPLAY_NAME);
  EXPECT_EQ(a.status, KESTRO_OK);
  EXPECT_EQ(a.needed, 0u);
}

// Damaged structures inside node data: each must answer 14, never read
// outside its block.
TEST(Damage, StructuresInsideNodeData) {
  // Each case changes bytes within the first 64 bytes of the Inbox folder's heap block. Loading
  // still succeeds, and only reading the name must see the damage.
  struct Case {
    const char* name;
    void (*mutate)(Bytes* heap);
  } cases[] = {
      {"allocation index past the page map", [](Bytes* h) { common::StoreU32Le(&(*h)[kHeapUserRootOffset], 0x7E0); }},
      {"allocation index 0", [](Bytes* h) { common::StoreU32Le(&(*h)[kHeapUserRootOffset], 0x10000); }},
      {"page map outside the block", [](Bytes* h) { common::StoreU16Le(&(*h)[kHeapPageMapOffset], 0xFFF0); }},
      {"wrong heap signature", [](Bytes* h) { (*h)[kHeapSignatureOffset] = 0xED; }},
      {"multi-level tree on heap", [](Bytes* h) {
         // The BTH header is the last allocation: find it by its type byte.
         for (size_t i = 12; i + 8 <= h->size(); ++i)
           if ((*h)[i] == 0xB5 && (*h)[i + 1] == 2 && (*h)[i + 2] == 6) { (*h)[i + 3] = 1; break; }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Encoding 0 leaves node data as written, so the heap signature can be searched for in the raw
    // store bytes.
    StoreBuilder b(0);
    b.AddFolder(kRoot, kRoot, "");
    b.AddFolder(kInbox, kRoot, "Inbox");
    Bytes store = b.Build();
    // With no encoding the folder's heap block is found by its signature.
    size_t at = 512;
    bool seen = false;
    for (size_t i = 512; i + 4 < store.size(); ++i) {
      if (common::LoadU16Le(&store[i + kHeapSignatureOffset]) == kPropertyContextSignature) {
        if (seen) { at = i; break; }
        seen = true;
      }
    }
    // Only 64 bytes are copied out, changed and written back, so every mutated offset must lie
    // below 64.
    Bytes heap(store.begin() + at, store.begin() + at + 64);
    c.mutate(&heap);
    std::copy(heap.begin(), heap.end(), store.begin() + at);
    MemoryHost host(store);
    ASSERT_EQ(host.Load(), KESTRO_OK);
    EXPECT_EQ(Ask(host.Ctl(), kInbox, KESTRO_REQUEST_DISPLAY_NAME).status, KESTRO_DAMAGED);
  }
}

// The extra argument builds the table with a cell width that doesn't fit the string column.
// Reading the address from that cell must give KESTRO_DAMAGED.
TEST(Damage, TableCellOfTheWrongWidth) {
  StoreBuilder b(1);
  b.AddFolder(kRoot, kRoot, "");
  const NodeRef table = b.TableNode({StringProp(0x3003001E, "x@y")}, 2);
  b.AddNode(kMessage, b.PropertyNode({}, {SubnodeRef{0x692, table}}), kRoot);
  MemoryHost host(b.Build());
  ASSERT_EQ(host.Load(), KESTRO_OK);
  EXPECT_EQ(Ask(host.Ctl(), kMessage, KESTRO_REQUEST_RECIPIENT_ADDRESS).status, KESTRO_DAMAGED);
}

// For each n, allocations from count n onward fail while one request runs, and failures are
// switched off again before the checks. The host lives in its own block, so it is destroyed,
// releasing what it holds, before LiveAllocations must reach 0.
TEST(Memory, EveryAllocationFailureIsEightAndNothingLeaks) {
  const Bytes store = SampleStore();
  const uint32_t codes[] = {KESTRO_REQUEST_DISPLAY_NAME, KESTRO_REQUEST_SENDER_NAME, KESTRO_REQUEST_SENT_DATE,
                            KESTRO_REQUEST_RECIPIENT_NAME, KESTRO_REQUEST_RECIPIENT_ADDRESS, KESTRO_REQUEST_SUBJECT,
                            KESTRO_REQUEST_PLAIN_BODY, KESTRO_REQUEST_ATTACHMENT_LIST, KESTRO_REQUEST_NODE_ID_PATH,
                            KESTRO_REQUEST_FOLDER_NAME_PATH, KESTRO_REQUEST_RTF_AS_TEXT, KESTRO_REQUEST_ATTACHMENT_CHUNK};
  for (int64_t n = 0; n < 12; ++n) {
    SCOPED_TRACE(n);
    {
      MemoryHost host(store);
      // Load runs before failures are switched on, so only the request is affected. Its status is
      // not checked.
      host.Load();
      for (uint32_t code : codes) {
        DataChunk separator{1, 0, 1, 0, const_cast<char*>("|")};
        ObjectRequest w{};
        w.separator = &separator;
        w.word4 = 0x25;
        MemoryHost::FailAllocationsFrom(n);
        const Answer a = Ask(host.Ctl(), kMessage, code, 1 << 16, w);
        MemoryHost::FailAllocationsFrom(-1);
        EXPECT_TRUE(a.status == KESTRO_OK || a.status == KESTRO_NO_MEMORY ||
                    (code == KESTRO_REQUEST_ATTACHMENT_CHUNK && a.status == KESTRO_DAMAGED))
            << code << " " << a.status;
      }
    }
    EXPECT_EQ(MemoryHost::LiveAllocations(), 0);
  }
}

}  // namespace
}  // namespace kestro_test

namespace kestro_test {
namespace {

// FILETIME 0 is the first day of the calendar. A value with the top bit set is beyond what the
// date conversion accepts and gives KESTRO_IO_ERROR with empty text. A 4-byte value in place of
// the 8-byte time gives KESTRO_DAMAGED.
TEST(Requests, DatesTheCalendarRefusesAndDatesOfTheWrongSize) {
  struct Case {
    const char* name;
    Prop time;
    uint32_t status;
    std::string text;
  } cases[] = {
      {"first day of the calendar", TimeProp(0x00390040, 0), KESTRO_OK, "1601-01-01 00:00:00.000"},
      {"leap day", TimeProp(0x00390040, 125962560000000000ULL), KESTRO_OK, "2000-02-29 00:00:00.000"},
      {"beyond the calendar", TimeProp(0x00390040, 0x8000000000000000ULL), KESTRO_IO_ERROR, ""},
      {"four bytes", Prop{0x00390040, Bytes(4, 0)}, KESTRO_DAMAGED, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreBuilder b(1);
    // These are the same ids as kRoot and kMessage, written as literals.
    b.AddFolder(0x122, 0x122, "");
    b.AddNode(0x200024, b.PropertyNode({c.time}), 0x122);
    MemoryHost host(b.Build());
    ASSERT_EQ(host.Load(), KESTRO_OK);
    const Answer a = Ask(host.Ctl(), 0x200024, KESTRO_REQUEST_SENT_DATE);
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.text, c.text);
  }
}

}  // namespace
}  // namespace kestro_test

namespace kestro_test {
namespace {

// FailSeeks affects every host until it is turned off, so it is reset before cdTerminate.
// cdCheckFile and cdInit both report KESTRO_IO_ERROR, and cdInit also keeps it in lastStatus.
TEST(Loading, SeekFailuresAreTwoAndLeaveTheStructureSafeToTerminate) {
  MemoryHost host(SampleStore());
  cdInitCtlStruct(host.Ctl());
  MemoryHost::FailSeeks(true);
  EXPECT_EQ(cdCheckFile(host.Ctl()), KESTRO_IO_ERROR);
  EXPECT_EQ(cdInit(host.Ctl()), KESTRO_IO_ERROR);
  EXPECT_EQ(host.Ctl()->lastStatus, KESTRO_IO_ERROR);
  MemoryHost::FailSeeks(false);
  // cdTerminate must succeed on a structure that never loaded, and again on one it has already
  // cleared.
  EXPECT_EQ(cdTerminate(host.Ctl()), KESTRO_OK);
  EXPECT_EQ(cdTerminate(host.Ctl()), KESTRO_OK);  // twice, and on a cleared structure
  // Host words belong to the host.
  host.Ctl()->hostWord1 = 0x11;
  host.Ctl()->hostWord8 = 0x88;
  // After a full load, cdTerminate empties the node table and frees the block table, leaving
  // capacity 0. It does not touch the host words.
  ASSERT_EQ(host.Load(), KESTRO_OK);
  cdTerminate(host.Ctl());
  EXPECT_EQ(host.Ctl()->hostWord1, 0x11u);
  EXPECT_EQ(host.Ctl()->hostWord8, 0x88u);
  EXPECT_EQ(host.Ctl()->nodeTable.count, 0u);
  EXPECT_EQ(host.Ctl()->blockTable.capacity, 0u);
}

// The shared library is loaded from the build tree. Each of the 14 entry points must resolve by
// name, and an internal symbol must not.
TEST(Exports, TheLibraryExportsEveryDriverCall) {
  platform::DynamicLibrary library;
  const suite::Status loaded = library.Load(std::string(SUITE_BINARY_DIR) + "/bin/libkestro.so");
  ASSERT_TRUE(loaded.ok()) << loaded.ToString();
  for (const char* name : {"cdGetInfo", "cdInitCtlStruct", "cdReleaseCtlStruct", "cdStub", "cdCheckFile", "cdInit",
                           "cdTerminate", "cdGetRootContainer", "cdGetFirstSubContainer", "cdGetNextSubContainer",
                           "cdGetFirstMsg", "cdGetNextMsg", "cdGetObjectData", "cdGetObjectDataV1"}) {
    EXPECT_NE(library.Symbol(name), nullptr) << name;
  }
  // Nothing of the driver's insides leaks out.
  EXPECT_EQ(library.Symbol("_ZN6kestro18kPermutationDecodeE"), nullptr);
}

}  // namespace
}  // namespace kestro_test

namespace kestro_test {
namespace {

// A message embedded in an embedded message carries the same nid as its
// container (nids are only unique within one attachment); it must still be
// reachable on its own.
TEST(Requests, NestedEmbeddedMessageWithTheSameNidGetsItsOwnId) {
  // The outer message holds attachment 0x25, whose subnode 0x8004 is the inner message. The inner
  // message in turn holds attachment 0x25, whose subnode 0x8004 is the innermost message.
  StoreBuilder b(1);
  b.AddFolder(kRoot, kRoot, "");
  const NodeRef innermost = b.PropertyNode({StringProp(0x0037001E, "Innermost")});
  const NodeRef innerAttachment = b.PropertyNode({IntProp(0x37050003, 5)}, {SubnodeRef{0x8004, innermost}});
  const NodeRef inner =
      b.PropertyNode({StringProp(0x0037001E, "Inner")}, {SubnodeRef{0x25, innerAttachment}});
  const NodeRef outerAttachment = b.PropertyNode({IntProp(0x37050003, 5)}, {SubnodeRef{0x8004, inner}});
  b.AddNode(kMessage, b.PropertyNode({StringProp(0x0037001E, "Outer")}, {SubnodeRef{0x25, outerAttachment}}),
            kRoot);
  MemoryHost host(b.Build());
  ASSERT_EQ(host.Load(), KESTRO_OK);
  DataChunk separator{1, 0, 1, 0, const_cast<char*>("|")};
  ObjectRequest w{};
  w.separator = &separator;
  // Asking for the outer list first registers the inner message as 0x8004, so that it can then be
  // asked for its own list.
  EXPECT_EQ(Ask(host.Ctl(), kMessage, KESTRO_REQUEST_ATTACHMENT_LIST, 256, w).text, "{ATTMSG}8004@kestro.local");
  const Answer nested = Ask(host.Ctl(), 0x8004, KESTRO_REQUEST_ATTACHMENT_LIST, 256, w);
  ASSERT_EQ(nested.text.rfind("{ATTMSG}", 0), 0u);
  // The id is the hex text after the 8 characters of "{ATTMSG}". stoul stops reading at the '@'.
  const uint32_t id = static_cast<uint32_t>(std::stoul(nested.text.substr(8), nullptr, 16));
  EXPECT_NE(id, 0x8004u);
  EXPECT_EQ(id & 0x1F, 4u);  // still a message
  EXPECT_EQ(Ask(host.Ctl(), 0x8004, KESTRO_REQUEST_SUBJECT).text, "Inner");
  EXPECT_EQ(Ask(host.Ctl(), id, KESTRO_REQUEST_SUBJECT).text, "Innermost");
  uint32_t child;
  // The innermost message is enumerated below the inner one, under its new id.
  ASSERT_EQ(cdGetFirstMsg(host.Ctl(), 0x8004, &child), KESTRO_OK);
  EXPECT_EQ(child, id);
  // Asking again finds the same registration.
  const uint32_t nodes = host.Ctl()->nodeTable.count;
  EXPECT_EQ(Ask(host.Ctl(), 0x8004, KESTRO_REQUEST_ATTACHMENT_LIST, 256, w).text, nested.text);
  EXPECT_EQ(host.Ctl()->nodeTable.count, nodes);
}

}  // namespace
}  // namespace kestro_test

namespace kestro_test {
namespace {

// Registering an embedded message grows the node table; when that growth
// fails the request gives 8 and the control structure keeps 8 as its last
// status. Other failed allocations leave the last status alone.
TEST(Memory, FailedNodeTableGrowthIsKeptAsTheLastStatus) {
  // The store holds the root, 45 folders and one message, 47 nodes, which is checked after each
  // load.
  StoreBuilder b(1);
  b.AddFolder(kRoot, kRoot, "");
  // 47 nodes fill the first 48 table entries but one, so the registration
  // is what grows the table.
  for (uint32_t f = 0; f < 45; ++f) b.AddFolder(0x8002 + 0x20 * f, kRoot, "F");
  const NodeRef inner = b.PropertyNode({StringProp(0x0037001E, "Inner")});
  const NodeRef attachment = b.PropertyNode({IntProp(0x37050003, 5)}, {SubnodeRef{0x8004, inner}});
  b.AddNode(kMessage, b.PropertyNode({StringProp(0x0037001E, "Outer")}, {SubnodeRef{0x25, attachment}}), kRoot);
  const Bytes store = b.Build();
  DataChunk separator{1, 0, 1, 0, const_cast<char*>("|")};
  ObjectRequest w{};
  w.separator = &separator;
  bool growthFailed = false;
  // Each n runs on a fresh host with failures starting at allocation n. The loop ends when a
  // failure hits the node table growth, which only lastStatus reveals, or when the request gets
  // through without a failure.
  for (int64_t n = 0; n < 16 && !growthFailed; ++n) {
    SCOPED_TRACE(n);
    MemoryHost host(store);
    ASSERT_EQ(host.Load(), KESTRO_OK);
    ASSERT_EQ(host.Ctl()->nodeTable.count, 47u);
    MemoryHost::FailAllocationsFrom(n);
    const Answer a = Ask(host.Ctl(), kMessage, KESTRO_REQUEST_ATTACHMENT_LIST, 256, w);
    MemoryHost::FailAllocationsFrom(-1);
    if (a.status == KESTRO_OK) break;  // every allocation of the request came before n
    EXPECT_EQ(a.status, KESTRO_NO_MEMORY);
    // Only a failed growth leaves KESTRO_NO_MEMORY in lastStatus. Any other failed allocation
    // leaves it at KESTRO_OK.
    growthFailed = host.Ctl()->lastStatus == KESTRO_NO_MEMORY;
    if (!growthFailed) {
      EXPECT_EQ(host.Ctl()->lastStatus, KESTRO_OK);
    }
    // A failed request registers nothing, whichever allocation failed.
    EXPECT_EQ(host.Ctl()->nodeTable.count, 47u);
  }
  // Some n must hit the growth before the request completes.
  EXPECT_TRUE(growthFailed);
}

}  // namespace
}  // namespace kestro_test
