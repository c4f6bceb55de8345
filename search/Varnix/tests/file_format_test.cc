// The bytes of every index file, read back raw after the engine wrote them.
#include <gtest/gtest.h>

#include <cstring>

#include "common/byte_reader.h"
#include "hashing.h"
#include "language_file.h"
#include "index_reader.h"
#include "spill_record.h"
#include "test_support.h"

namespace varnix_test {
namespace {

// Start slot of a key in a hash table of `slots` entries: the key's hash modulo the slot count, so
// with 0x10000 slots it is the hash's low 16 bits. The tests read the entry at this slot directly,
// which holds only while no earlier key took it.
uint32_t SlotOf(const std::string& key, uint32_t slots) {
  return varnix::HashKey(reinterpret_cast<const unsigned char*>(key.data()), key.size()) % slots;
}

TEST(LanguageFile, IsSignatureLengthNameAndTable) {
  // Names of length 0, 1, 7 and 300 cover a name longer than any one-byte length could hold.
  for (std::string name : std::vector<std::string>{"", "x", "english", std::string(300, 'n')}) {
    SCOPED_TRACE(name.size());
    ScratchDir d;
    ObjectPtr o = MakeObject(d.Index());
    ASSERT_EQ(1, o->OpenIndex(2, name.c_str(), LatinTable(), 40, 2, 0));
    std::vector<unsigned char> lng = ReadBytes(d.Index() + "/000.LNG");
    // 277 is the 17-byte signature, the 4-byte name length and the 256-byte character table;
    // "english" thus gives a 284-byte file.
    ASSERT_EQ(277 + name.size(), lng.size());
    EXPECT_EQ(0, std::memcmp(lng.data(), "Tessvarn_Language", 17));
    EXPECT_EQ(name.size(), U32At(lng, 17));
    EXPECT_EQ(0, std::memcmp(lng.data() + 21, name.data(), name.size()));
    // The table follows the name directly, at 21 plus the name length, with nothing between them.
    EXPECT_EQ(0, std::memcmp(lng.data() + 21 + name.size(), LatinTable(), 256));
    EXPECT_EQ(name, o->GetLangName());
    EXPECT_EQ(0, std::memcmp(o->GetAlpha(), LatinTable(), 256));
  }
}

TEST(HeaderFile, NewIndexAfterClose) {
  ScratchDir d;
  ObjectPtr o = CreateIndex(d.Index(), false, 150, 0);
  ASSERT_TRUE(o);
  ASSERT_EQ(1, o->CloseIndex());
  std::vector<unsigned char> h = ReadBytes(d.Index() + "/000.STS");
  // 1616 bytes: twenty fixed words up to 48, then four arrays of 128 u32 values at 48 (postings
  // per bucket), 588 (word table bytes used), 1100 (record chunk bytes used), and the field table
  // bytes used at 1612.
  ASSERT_EQ(1616u, h.size());
  EXPECT_EQ(0u, U32At(h, 0));           // zone width code
  EXPECT_EQ(100u, U32At(h, 4));         // maximum, capped at 100
  EXPECT_EQ(1u, U32At(h, 8));           // minimum, at least 1
  EXPECT_EQ(7u, U32At(h, 12));          // parameter
  EXPECT_EQ(0u, U32At(h, 16));          // records
  EXPECT_EQ(0xFFFFFFFFu, U32At(h, 560));// last position
  EXPECT_EQ(0u, U32At(h, 564));         // field position counter
  EXPECT_EQ(128u, U32At(h, 568));       // bucket cursor
  EXPECT_EQ(0x10000u, U32At(h, 580));   // word hash slots
  EXPECT_EQ(0x4000u, U32At(h, 584));    // record hash slots
  // Both hashes hold 4 bytes per slot: 0x10000 × 4 = 0x40000 and 0x4000 × 4 = 0x10000.
  EXPECT_EQ(0x40000u, FileSize(d.Index() + "/000.WHS"));
  EXPECT_EQ(0x10000u, FileSize(d.Index() + "/000.RHS"));
  // Empty tables are cut to one byte when closed.
  EXPECT_EQ(1u, FileSize(d.Index() + "/000.WTB"));
  EXPECT_EQ(1u, FileSize(d.Index() + "/127.WTB"));
  EXPECT_EQ(1u, FileSize(d.Index() + "/000.RTB"));
  std::vector<unsigned char> whs = ReadBytes(d.Index() + "/000.WHS");
  // A fresh word hash is all 0xFF bytes, so each slot reads as 0xFFFFFFFF, the value Probe treats
  // as empty.
  for (size_t i = 0; i < whs.size(); ++i) ASSERT_EQ(0xFF, whs[i]);
}

// Each test gets the same closed index: two stop words, two records with their words, and one
// field, dumped raw once after closing.
class WrittenIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    o_ = CreateIndex(d_.Index());
    ASSERT_TRUE(o_);
    // Stop words: before the first record.
    ASSERT_EQ(1, PutWord(o_.get(), "The", 0));
    ASSERT_EQ(1, PutWord(o_.get(), "and", 0));
    // 11 is stored in the record entry; 2048 and the second record's 1024 add up to the 3072 size
    // total.
    ASSERT_EQ(1, PutRecord(o_.get(), "/docs/one.txt", 11, 2048));
    ASSERT_EQ(1, PutWord(o_.get(), "Alpha", 0));
    ASSERT_EQ(1, PutWord(o_.get(), "beta", 1));
    ASSERT_EQ(1, PutWord(o_.get(), "the", 2));  // a stop word: no posting
    ASSERT_EQ(1, PutWord(o_.get(), "ALPHA", 3));
    // The field path is split at each '/' into the segments "/doc" and "/title", which are indexed
    // as words.
    ASSERT_EQ(1, PutField(o_.get(), "/doc/title"));
    ASSERT_EQ(1, PutRecord(o_.get(), "/docs/two.txt", 22, 1024));
    ASSERT_EQ(1, PutWord(o_.get(), "beta", 0));
    ASSERT_EQ(1, o_->CloseIndex());
    dump_ = ReadIndex(d_.Index() + "/");
  }
  ScratchDir d_;
  ObjectPtr o_;
  IndexDump dump_;
};

TEST_F(WrittenIndex, HeaderCounters) {
  const auto& h = dump_.header;
  EXPECT_EQ(2u, U32At(h, 16));                 // records
  EXPECT_EQ(1u, U32At(h, 20));                 // fields
  EXPECT_EQ(0u, U32At(h, 24));                 // removed
  EXPECT_EQ(3072u, U32At(h, 32));              // record size total (low half)
  // Alpha, beta, ALPHA, beta, /doc, /title: 28 bytes; the stop word "the" is not counted.
  EXPECT_EQ(5u + 4 + 5 + 4 + 4 + 6, U32At(h, 40));  // word lengths put ("/doc" and "/title" included)
  EXPECT_EQ(6u, U32At(h, 576));                // distinct words: 2 stop, alpha, beta, /doc, /title
  EXPECT_EQ(2u, U32At(h, 564));                // field position counter: two segments
  // Record 1 starts at 0 and ends at 3, so record 2 starts at 4.
  EXPECT_EQ(4u, U32At(h, 560));
  uint32_t postings = 0;
  // 6 = alpha 2 + beta 2 + /doc 1 + /title 1; the stop word at position 2 adds nothing.
  for (int b = 0; b < 128; ++b) postings += U32At(h, 48 + 4 * b);
  EXPECT_EQ(6u, postings);
}

TEST_F(WrittenIndex, StopBlockAndStopWordSlots) {
  // Bucket 3 holds the stop block because its words are packed three bytes each, the stride that
  // ReadIndex steps by.
  std::vector<unsigned char> t = ReadBytes(d_.Index() + "/003.WTB");
  // The stop block, then "/title", which the round robin put into bucket 3.
  ASSERT_EQ(15u + 9 + 6, t.size());
  EXPECT_EQ(0, std::memcmp(t.data() + 15 + 9, "/title", 6));
  // A stop block's head has its own size in the first field, a zero count and a zero length byte,
  // which tells it apart from a word entry.
  EXPECT_EQ(15u, U32At(t, 0));
  EXPECT_EQ(0u, U32At(t, 4));
  EXPECT_EQ(0, t[8]);
  EXPECT_EQ(0, std::memcmp(t.data() + 9, "theand", 6));
  std::vector<unsigned char> whs = ReadBytes(d_.Index() + "/000.WHS");
  // A word hash value is the bucket in the top byte and the byte offset in that bucket's table
  // below it: stop words point at 0 and 3 inside the stop block text.
  EXPECT_EQ(3u << 24 | 0, U32At(whs, 4 * SlotOf("the", 0x10000)));
  EXPECT_EQ(3u << 24 | 3, U32At(whs, 4 * SlotOf("and", 0x10000)));
  EXPECT_EQ(1, o_->OpenIndex(3, nullptr, nullptr, 0, 0, 0));
  EXPECT_EQ(1, o_->IsStopWord("the", 3));
  // The stop words were stored lowercased ("theand") and are compared byte for byte, so "The" is
  // not found.
  EXPECT_EQ(0, o_->IsStopWord("The", 3));  // bytes as given
  EXPECT_EQ(0, o_->IsStopWord("alpha", 5));
  EXPECT_EQ((std::vector<std::string>{"the", "and"}), AllWords(o_.get(), ""));
}

TEST_F(WrittenIndex, WordEntriesPostingsAndRoundRobin) {
  // A new index's first ordinary word goes to bucket 0; each further one to
  // the next bucket whose count is not above the count at the cursor.
  ASSERT_EQ(1u, dump_.words.count("alpha"));
  const WordInfo& alpha = dump_.words["alpha"];
  const WordInfo& beta = dump_.words["beta"];
  EXPECT_EQ(0, alpha.bucket);
  EXPECT_EQ(1, beta.bucket);
  EXPECT_EQ(0u, alpha.offset);
  std::vector<unsigned char> t = ReadBytes(d_.Index() + "/000.WTB");
  // The table holds only alpha's entry: 9-byte head plus 5 bytes.
  ASSERT_EQ(14u, t.size());
  EXPECT_EQ(0u, U32At(t, 0));  // first posting
  EXPECT_EQ(2u, U32At(t, 4));  // count
  EXPECT_EQ(5, t[8]);
  EXPECT_EQ(0, std::memcmp(t.data() + 9, "alpha", 5));
  EXPECT_EQ((std::vector<Posting>{{0, 0}, {3, 0}}), alpha.postings);
  EXPECT_EQ((std::vector<Posting>{{1, 0}, {4, 0}}), beta.postings);
  // With zone width code 0 each posting is 4 bytes, so alpha's two postings make 8 bytes; beta's
  // are in bucket 1's file.
  EXPECT_EQ(8u, FileSize(d_.Index() + "/000.ENT"));
  std::vector<unsigned char> whs = ReadBytes(d_.Index() + "/000.WHS");
  EXPECT_EQ(0u << 24 | 0, U32At(whs, 4 * SlotOf("alpha", 0x10000)));
  EXPECT_EQ(1u << 24 | 0, U32At(whs, 4 * SlotOf("beta", 0x10000)));
}

TEST_F(WrittenIndex, RecordChunkAndRecordHash) {
  std::vector<unsigned char> c = ReadBytes(d_.Index() + "/000.RTB");
  // Each record entry is 10 bytes of head plus its name: 2 × 10 + 13 + 13 = 46, so the second
  // entry starts at 23.
  ASSERT_EQ(2u * 10 + 13 + 13, c.size());
  uint32_t key = dump_.key;
  // The record's start position is stored XORed with the key from header offset 572: 0 for the
  // first record, 4 for the second.
  EXPECT_EQ(0u ^ key, U32At(c, 0));
  EXPECT_EQ(11u, U32At(c, 4));
  EXPECT_EQ(13u, U16At(c, 8));
  EXPECT_EQ(0, std::memcmp(c.data() + 10, "/docs/one.txt", 13));
  EXPECT_EQ(4u ^ key, U32At(c, 23));
  EXPECT_EQ(22u, U32At(c, 27));
  std::vector<unsigned char> rhs = ReadBytes(d_.Index() + "/000.RHS");
  // Record hash slots hold the entry's byte offset in the chunk; both records are in chunk 0, so
  // the values are 0 and 23.
  EXPECT_EQ(0u, U32At(rhs, 4 * SlotOf("/docs/one.txt", 0x4000)));
  EXPECT_EQ(23u, U32At(rhs, 4 * SlotOf("/docs/two.txt", 0x4000)));
}

TEST_F(WrittenIndex, FieldTableAndFieldWords) {
  std::vector<unsigned char> f = ReadBytes(d_.Index() + "/000.TTB");
  // One field entry: 10-byte head plus the 10 bytes of "/doc/title".
  ASSERT_EQ(20u, f.size());
  EXPECT_EQ(0u ^ dump_.key, U32At(f, 0));
  EXPECT_EQ(1u, U32At(f, 4));
  EXPECT_EQ(10u, U16At(f, 8));
  EXPECT_EQ(0, std::memcmp(f.data() + 10, "/doc/title", 10));
  std::vector<unsigned char> rhs = ReadBytes(d_.Index() + "/000.RHS");
  // Field slots carry the field mark in the top bit (record chunks stop at 127).
  EXPECT_EQ(0x80000000u, U32At(rhs, 4 * SlotOf("/doc/title", 0x4000)));
  // Segments are words of the field position space, positions 0 and 1.
  EXPECT_EQ((std::vector<Posting>{{0, 0}}), dump_.words["/doc"].postings);
  EXPECT_EQ((std::vector<Posting>{{1, 0}}), dump_.words["/title"].postings);
}

TEST_F(WrittenIndex, RemovedMarkIsTopBitOfLength) {
  ASSERT_EQ(1, o_->OpenIndex(3, nullptr, nullptr, 0, 0, 0));
  ASSERT_EQ(1, o_->RemoveRecord("/docs/two.txt", 13));
  ASSERT_EQ(1, o_->CloseIndex());
  std::vector<unsigned char> c = ReadBytes(d_.Index() + "/000.RTB");
  // The second record's length sits at 23 + 8 = 31; removal sets its top bit and keeps the length,
  // while the first record's stays 13.
  EXPECT_EQ(0x8000u | 13, U16At(c, 31));
  EXPECT_EQ(13u, U16At(c, 8));
  EXPECT_EQ(1u, U32At(ReadBytes(d_.Index() + "/000.STS"), 24));
}

// The hash takes the first n % 4 bytes as a little-endian head, then XORs in each following 4-byte
// group read little-endian; "abcdef" is head "ab" (0x6261) then "cdef".
TEST(HashKey, GroupsOfFourAfterTheOddHead) {
  auto h = [](const char* s, size_t n) { return varnix::HashKey(reinterpret_cast<const unsigned char*>(s), n); };
  // Five bytes: the first byte, XOR bytes 1..4 as a little-endian value.
  EXPECT_EQ(0x61u ^ 0x65646362u, h("abcde", 5));
  EXPECT_EQ(0x64636261u, h("abcd", 4));
  EXPECT_EQ(0x64636261u ^ 0x68676665u, h("abcdefgh", 8));
  EXPECT_EQ(0x6261u ^ 0x66656463u, h("abcdef", 6));
  EXPECT_EQ(0x61u, h("a", 1));
}

TEST(Probe, QuadraticStepsAndFullAfterHalfTheSlots) {
  constexpr uint32_t kSlots = 16;
  std::vector<unsigned char> slots(kSlots * 4, 0xFF);
  auto set = [&](uint32_t s, uint32_t v) { common::StoreU32Le(slots.data() + 4 * s, v); };
  auto never = [](uint32_t, uint32_t) { return false; };
  // Occupied start slot 3: retries go to 3+1, 3+4, 3+9, 3+16 ... (mod 16).
  set(3, 1);
  set(4, 2);
  set(7, 3);
  // Slots 3, 4 and 7 are taken, so the fourth look, at 3 + 9 = 12, finds the first empty one.
  varnix::ProbeResult r = varnix::Probe(slots.data(), kSlots, 3, never);
  EXPECT_EQ(varnix::ProbeOutcome::kEmpty, r.outcome);
  EXPECT_EQ(12u, r.slot);
  // The predicate gets each occupied slot's value; value 3 matches at slot 7, the third slot
  // looked at.
  r = varnix::Probe(slots.data(), kSlots, 3, [](uint32_t v, uint32_t) { return v == 3; });
  EXPECT_EQ(varnix::ProbeOutcome::kFound, r.outcome);
  EXPECT_EQ(7u, r.slot);
  // With every slot taken the lookup gives up after slots / 2 retries.
  std::fill(slots.begin(), slots.end(), 0);
  int calls = 0;
  r = varnix::Probe(slots.data(), kSlots, 3, [&](uint32_t, uint32_t) { return ++calls, false; });
  EXPECT_EQ(varnix::ProbeOutcome::kFull, r.outcome);
  // Nine calls: the start slot plus slots / 2 = 8 retries, then the table reports full.
  EXPECT_EQ(1 + static_cast<int>(kSlots / 2), calls);
  // The grown count is half the count times three: 0x10000 → 0x8000 → 0x18000, and 5 → 2 → 6.
  EXPECT_EQ(0x18000u, varnix::GrownSlotCount(0x10000));
  EXPECT_EQ(0x6000u, varnix::GrownSlotCount(0x4000));
  EXPECT_EQ(6u, varnix::GrownSlotCount(5));  // rounded down at the halving
}

TEST(SpillRecord, FormsByDeltaAndZoneWidth) {
  struct Case {
    const char* name;
    varnix::SpillRecord record;
    std::vector<unsigned char> bytes;
  };
  // Each form starts with the 3-byte little-endian word offset. Deltas 1..255 take one byte; a
  // zero byte escapes to a 16-bit delta, and a zero 16-bit value escapes again to a 32-bit one, so
  // 0 and 65536 both take the widest form. A zone of the given width follows a relative delta; an
  // absolute value is 4 bytes with no zone.
  const Case cases[] = {
      {"delta 1", {0x123456, false, 1, 0, 0}, {0x56, 0x34, 0x12, 0x01}},
      {"delta 255", {0x10, false, 255, 0, 0}, {0x10, 0, 0, 0xFF}},
      {"delta 256", {0x10, false, 256, 0, 0}, {0x10, 0, 0, 0, 0x00, 0x01}},
      {"delta 65535", {0x10, false, 65535, 0, 0}, {0x10, 0, 0, 0, 0xFF, 0xFF}},
      {"delta 65536", {0x10, false, 65536, 0, 0}, {0x10, 0, 0, 0, 0, 0, 0x00, 0x00, 0x01, 0x00}},
      {"delta 0", {0x10, false, 0, 0, 0}, {0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"zone byte", {0x10, false, 2, 1, 0xAB}, {0x10, 0, 0, 0x02, 0xAB}},
      {"zone word", {0x10, false, 300, 2, 0x1234}, {0x10, 0, 0, 0, 0x2C, 0x01, 0x34, 0x12}},
      {"absolute", {0x10, true, 0x01020304, 2, 9}, {0x10, 0, 0, 0, 0x04, 0x03, 0x02, 0x01}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned char out[varnix::kMaxSpillRecordSize];
    size_t n = varnix::EncodeSpillRecord(c.record, out);
    EXPECT_EQ(c.bytes, std::vector<unsigned char>(out, out + n));

    // Read back: the same record, every byte used; any shorter prefix fails.
    auto kind = [&](uint32_t offset, bool* absolute) {
      EXPECT_EQ(c.record.wordOffset, offset);
      *absolute = c.record.absolute;
      return true;
    };
    // An absolute record is read with width 0 because it has no zone; the callback reports it
    // absolute from the word offset.
    const uint32_t width = c.record.absolute ? 0 : c.record.zoneWidth;
    common::ByteReader in(out, n);
    varnix::SpillRecord back;
    ASSERT_TRUE(varnix::DecodeSpillRecord(in, width, kind, &back));
    EXPECT_EQ(0u, in.Remaining());
    EXPECT_EQ(c.record.wordOffset, back.wordOffset);
    EXPECT_EQ(c.record.absolute, back.absolute);
    EXPECT_EQ(c.record.value, back.value);
    if (!c.record.absolute) {
      EXPECT_EQ(c.record.zone, back.zone);
    }
    // Every proper prefix, the empty one included, must be refused.
    for (size_t cut = 0; cut < n; ++cut) {
      common::ByteReader shorter(out, cut);
      EXPECT_FALSE(varnix::DecodeSpillRecord(shorter, width, kind, &back)) << cut;
    }
  }
}

TEST(SpillRecord, ReferenceToNoWordIsRefused) {
  const unsigned char bytes[] = {0x10, 0, 0, 0x01};
  common::ByteReader in(bytes, sizeof bytes);
  varnix::SpillRecord back;
  // The callback returning false means the offset names no word, so decoding fails even though all
  // four bytes are present.
  EXPECT_FALSE(varnix::DecodeSpillRecord(in, 0, [](uint32_t, bool*) { return false; }, &back));
}

TEST(LanguageFile, RoundTripsAndRefusesDamage) {
  std::vector<unsigned char> table(LatinTable(), LatinTable() + 256);
  for (std::string name : std::vector<std::string>{"", "english", std::string(300, 'n')}) {
    SCOPED_TRACE(name.size());
    std::vector<unsigned char> bytes = varnix::EncodeLanguageFile(name, table.data());
    varnix::LanguageFileView view;
    ASSERT_TRUE(varnix::DecodeLanguageFile(bytes.data(), bytes.size(), &view));
    EXPECT_EQ(name, view.name);
    EXPECT_EQ(0, std::memcmp(view.charTable, table.data(), table.size()));
    // Cut short anywhere, the table no longer follows whole.
    for (size_t cut : {size_t{0}, size_t{16}, size_t{21}, bytes.size() - 1}) {
      EXPECT_FALSE(varnix::DecodeLanguageFile(bytes.data(), cut, &view)) << cut;
    }
    std::vector<unsigned char> badSignature = bytes;
    badSignature[0] ^= 1;
    EXPECT_FALSE(varnix::DecodeLanguageFile(badSignature.data(), badSignature.size(), &view));
  }
  // No zero anywhere after the signature: the name never ends.
  std::vector<unsigned char> noEnd = varnix::EncodeLanguageFile("x", table.data());
  // Everything after the 17-byte signature, the length field included, becomes 'x'.
  for (size_t i = 17; i < noEnd.size(); ++i) noEnd[i] = 'x';
  varnix::LanguageFileView view;
  EXPECT_FALSE(varnix::DecodeLanguageFile(noEnd.data(), noEnd.size(), &view));
}

}  // namespace
}  // namespace varnix_test
