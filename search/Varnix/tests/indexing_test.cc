// Putting records, words and fields; spill files and the merge; zone widths;
// dates.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "index_reader.h"
#include "platform/file.h"
#include "test_support.h"

namespace varnix_test {
namespace {

class Indexing : public ::testing::Test {
 protected:
  void SetUp() override {
    o_ = CreateIndex(d_.Index());
    ASSERT_TRUE(o_);
  }
  IndexDump CloseAndRead() {
    EXPECT_EQ(1, o_->CloseIndex());
    return ReadIndex(dir());
  }
  std::string dir() const { return d_.Index() + "/"; }
  ScratchDir d_;
  ObjectPtr o_;
};

TEST_F(Indexing, PutRecordDuplicatesAndLongNames) {
  ASSERT_EQ(1, PutRecord(o_.get(), "/a", 5));
  EXPECT_EQ(0, PutRecord(o_.get(), "/a", 5));
  EXPECT_EQ(7, o_->GetError());
  EXPECT_EQ(1, o_->Records());
  o_->ClearError();
  // A new stamp: the old entry is marked removed and a second one added.
  EXPECT_EQ(1, PutRecord(o_.get(), "/a", 6));
  EXPECT_EQ(2, o_->Records());
  EXPECT_EQ(1, o_->Removed());
  int32_t stamp = 0;
  EXPECT_EQ(1, o_->GetRecordStamp("/a", 2, &stamp));
  EXPECT_EQ(6, stamp);
  std::string longName(0x8000, 'n');
  EXPECT_EQ(0, o_->PutRecord(longName.data(), 0x8000, 1, 0));
  EXPECT_EQ(3, o_->GetError());
  EXPECT_EQ(1, o_->PutRecord(longName.data(), 0x7FFF, 1, 0));
  IndexDump dump = CloseAndRead();
  ASSERT_EQ(3u, dump.records.size());
  EXPECT_TRUE(dump.records[0].removed);
  EXPECT_FALSE(dump.records[1].removed);
  EXPECT_EQ(1u, dump.records[1].start);  // each record starts one past the last position
}

TEST_F(Indexing, WordLengthLimitsAndStopWords) {
  // Before the first record: stop words.
  EXPECT_EQ(1, PutWord(o_.get(), "of", 0));
  EXPECT_EQ(1, PutWord(o_.get(), "IS", 0));
  EXPECT_EQ(0, PutWord(o_.get(), "a", 0));  // below the minimum of 2
  EXPECT_EQ(0, o_->GetError());
  ASSERT_EQ(1, PutRecord(o_.get(), "/r"));
  EXPECT_EQ(1, PutWord(o_.get(), "of", 0));    // a stop word: ignored
  EXPECT_EQ(0, PutWord(o_.get(), "x", 1));     // too short: no posting
  EXPECT_EQ(0, PutWord(o_.get(), std::string(41, 'w'), 2));  // too long
  EXPECT_EQ(1, PutWord(o_.get(), std::string(40, 'w'), 3));
  EXPECT_EQ(1, o_->IsStopWord("is", 2));
  EXPECT_EQ(0, o_->IsStopWord("", 0));
  EXPECT_EQ(0, o_->IsStopWord("xyz", 3));
  IndexDump dump = CloseAndRead();
  EXPECT_EQ((std::vector<std::string>{"of", "is"}), dump.stopWords[2]);
  EXPECT_EQ(1u, dump.words.size());
  EXPECT_EQ(0u, dump.words.count("of"));
}

TEST_F(Indexing, StopWordsOfALaterPassOnlyWhileTheirBucketHasNoWords) {
  ASSERT_EQ(1, PutRecord(o_.get(), "/r"));
  ASSERT_EQ(1, PutWord(o_.get(), "first", 0));  // bucket 0
  ASSERT_EQ(1, PutWord(o_.get(), "second", 1)); // bucket 1
  ASSERT_EQ(1, o_->CloseIndex());
  ASSERT_EQ(1, o_->OpenIndex(3, nullptr, nullptr, 0, 0, 0));
  ASSERT_EQ(1, o_->BeginWrite());
  EXPECT_EQ(1, PutWord(o_.get(), "zzz", 0));   // bucket 3 is empty: a stop word
  EXPECT_EQ(1, PutWord(o_.get(), "first", 0)); // already a word: stays one
  EXPECT_EQ(1, o_->IsStopWord("zzz", 3));
  EXPECT_EQ(0, o_->IsStopWord("first", 5));
  ASSERT_EQ(1, PutRecord(o_.get(), "/s"));
  EXPECT_EQ(1, PutWord(o_.get(), "first", 0));
  IndexDump dump = CloseAndRead();
  EXPECT_EQ(2u, dump.words["first"].count);
  EXPECT_EQ((std::vector<std::string>{"zzz"}), dump.stopWords[3]);
}

TEST_F(Indexing, NormalisationKeepsSlashesAndSpecialWords) {
  ASSERT_EQ(1, PutRecord(o_.get(), "/r"));
  ASSERT_EQ(1, PutWord(o_.get(), "MiXeD", 0));
  ASSERT_EQ(1, PutWord(o_.get(), "A/B", 1));
  ASSERT_EQ(1, PutWord(o_.get(), "<Tag>", 2));
  IndexDump dump = CloseAndRead();
  EXPECT_EQ(1u, dump.words.count("mixed"));
  EXPECT_EQ(1u, dump.words.count("a/b"));
  EXPECT_EQ(1u, dump.words.count("<Tag>"));
}

TEST_F(Indexing, SpillFilesOfSixteenBuffersThenMerge) {
  constexpr int kPostings = 200000;  // 4-byte records: 800000 bytes, 25 buffers
  ASSERT_EQ(1, PutRecord(o_.get(), "/big"));
  for (int i = 0; i < kPostings; ++i) ASSERT_EQ(1, PutWord(o_.get(), "same", i));
  // Bucket 000 holds the word: its first spill file is full at 16 buffers.
  EXPECT_EQ(16u * 0x8000, FileSize(dir() + "000/0.TMP"));
  EXPECT_EQ(8u * 0x8000, FileSize(dir() + "000/1.TMP"));
  EXPECT_FALSE(Exists(dir() + "000/2.TMP"));
  IndexDump dump = CloseAndRead();
  EXPECT_FALSE(Exists(dir() + "000"));
  const WordInfo& w = dump.words["same"];
  ASSERT_EQ(static_cast<uint32_t>(kPostings), w.count);
  ASSERT_EQ(static_cast<size_t>(kPostings), w.postings.size());
  for (int i = 0; i < kPostings; ++i) ASSERT_EQ(static_cast<uint32_t>(i), w.postings[i].position);
  EXPECT_EQ(4u * kPostings, FileSize(dir() + "000.ENT"));
}

TEST_F(Indexing, DeltaFormsDecodeAtMerge) {
  // Gaps of every spill record form, and a step back, in one bucket.
  const int32_t positions[] = {0, 1, 200, 70000, 70000, 70300, 5000000, 4999999, 5000001};
  ASSERT_EQ(1, PutRecord(o_.get(), "/r"));
  for (int32_t p : positions) ASSERT_EQ(1, PutWord(o_.get(), "gap", p));
  IndexDump dump = CloseAndRead();
  std::vector<uint32_t> got;
  for (const Posting& p : dump.words["gap"].postings) got.push_back(p.position);
  EXPECT_EQ(std::vector<uint32_t>(std::begin(positions), std::end(positions)), got);
  // The last position given out never goes back.
  EXPECT_EQ(5000001u, U32At(dump.header, 560));
}

TEST_F(Indexing, LaterPassesKeepOldPostingsAndAppendNewOnes) {
  ASSERT_EQ(1, PutRecord(o_.get(), "/one"));
  ASSERT_EQ(1, PutWord(o_.get(), "kept", 0));
  ASSERT_EQ(1, PutWord(o_.get(), "other", 1));
  ASSERT_EQ(1, PutWord(o_.get(), "kept", 2));
  ASSERT_EQ(1, o_->CloseIndex());
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(1, o_->OpenIndex(3, nullptr, nullptr, 0, 0, 0));
    ASSERT_EQ(1, PutRecord(o_.get(), "/pass" + std::to_string(pass)));
    ASSERT_EQ(1, PutWord(o_.get(), "kept", 0));
    ASSERT_EQ(1, PutWord(o_.get(), "fresh" + std::to_string(pass), 1));
    ASSERT_EQ(1, o_->CloseIndex());
  }
  IndexDump dump = ReadIndex(dir());
  // Record starts: 0, 3, 5.
  EXPECT_EQ((std::vector<Posting>{{0, 0}, {2, 0}, {3, 0}, {5, 0}}), dump.words["kept"].postings);
  EXPECT_EQ((std::vector<Posting>{{1, 0}}), dump.words["other"].postings);
  EXPECT_EQ((std::vector<Posting>{{4, 0}}), dump.words["fresh0"].postings);
  EXPECT_EQ((std::vector<Posting>{{6, 0}}), dump.words["fresh1"].postings);
  // Posting files are cut to count x posting size.
  uint64_t total = 0;
  for (int b = 0; b < 128; ++b) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.ENT", b);
    if (Exists(dir() + name)) total += FileSize(dir() + name);  // a bucket never used has none
  }
  EXPECT_EQ(7u * 4, total);
}

TEST_F(Indexing, ZoneWidthGrowsZeroOneTwoBeforeTheFirstMerge) {
  ASSERT_EQ(1, PutRecord(o_.get(), "/r"));
  ASSERT_EQ(1, PutWord(o_.get(), "zoned", 0, 0));
  ASSERT_EQ(1, PutWord(o_.get(), "zoned", 1, 7));
  ASSERT_EQ(1, PutWord(o_.get(), "zoned", 2, 255));
  ASSERT_EQ(1, PutWord(o_.get(), "zoned", 3, 300));
  ASSERT_EQ(1, PutWord(o_.get(), "zoned", 4, 1));
  // A third growth is impossible.
  EXPECT_EQ(0, PutWord(o_.get(), "zoned", 5, 70000));
  EXPECT_EQ(2, o_->GetError());
  o_->ClearError();
  IndexDump dump = CloseAndRead();
  EXPECT_EQ(2u, dump.zoneCode);
  EXPECT_EQ((std::vector<Posting>{{0, 0}, {1, 7}, {2, 255}, {3, 300}, {4, 1}}), dump.words["zoned"].postings);
  EXPECT_EQ(5u * 6, FileSize(dir() + "000.ENT"));
}

TEST_F(Indexing, ZoneWidthIsFixedOnceMerged) {
  ASSERT_EQ(1, PutRecord(o_.get(), "/r"));
  ASSERT_EQ(1, PutWord(o_.get(), "plain", 0, 0));
  ASSERT_EQ(1, o_->CloseIndex());
  ASSERT_EQ(1, o_->OpenIndex(3, nullptr, nullptr, 0, 0, 0));
  ASSERT_EQ(1, PutRecord(o_.get(), "/s"));
  ASSERT_EQ(1, PutWord(o_.get(), "plain", 0, 9));  // zone cut to the width: none
  EXPECT_EQ(0, PutField(o_.get(), "/no/room"));    // no zone number fits
  IndexDump dump = CloseAndRead();
  EXPECT_EQ(0u, dump.zoneCode);
  EXPECT_EQ(2u, dump.words["plain"].postings.size());
}

TEST_F(Indexing, FieldsAreNumberedOnceAndNeedARecord) {
  EXPECT_EQ(0, PutField(o_.get(), "/early"));  // no record in this pass yet
  ASSERT_EQ(1, PutRecord(o_.get(), "/r"));
  EXPECT_EQ(1, PutField(o_.get(), "/a/b"));
  EXPECT_EQ(2, PutField(o_.get(), "/a"));
  EXPECT_EQ(1, PutField(o_.get(), "/a/b"));
  EXPECT_EQ(0, PutField(o_.get(), ""));
  EXPECT_EQ(0, PutField(o_.get(), "no-slash"));
  EXPECT_EQ(2, o_->GetError());
  o_->ClearError();
  // A record name equal to a field path is a different key.
  ASSERT_EQ(1, PutRecord(o_.get(), "/a/b"));
  int32_t slot;
  EXPECT_EQ(1, o_->FindRecord("/a/b", 4, &slot));
  EXPECT_EQ(0, o_->FindRecord("/a", 2, &slot));
  EXPECT_EQ(2, o_->Fields());
  const char* name;
  uint16_t n;
  std::vector<std::string> fields;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(-1, o_->EnumFields(i == 0, &name, &n));
    fields.emplace_back(name, n);
  }
  // After the last field the cursor returns to the first.
  EXPECT_EQ((std::vector<std::string>{"/a/b", "/a", "/a/b"}), fields);
  IndexDump dump = CloseAndRead();
  ASSERT_EQ(2u, dump.fields.size());
  EXPECT_EQ(0u, dump.fields[0].start);
  EXPECT_EQ(2u, dump.fields[1].start);  // "/a/b" took positions 0 and 1
  EXPECT_EQ((std::vector<Posting>{{0, 0}, {2, 0}}), dump.words["/a"].postings);
  EXPECT_EQ((std::vector<Posting>{{1, 0}}), dump.words["/b"].postings);
}

TEST_F(Indexing, FieldNumbersGrowTheZoneWidth) {
  ASSERT_EQ(1, PutRecord(o_.get(), "/r"));
  int32_t zone = PutField(o_.get(), "/title");
  ASSERT_EQ(1, zone);
  ASSERT_EQ(1, PutWord(o_.get(), "heading", 0, zone));
  IndexDump dump = CloseAndRead();
  EXPECT_EQ(1u, dump.zoneCode);
  EXPECT_EQ((std::vector<Posting>{{0, 1}}), dump.words["heading"].postings);
}

TEST_F(Indexing, DatesGoToBucketTenAndDateMarksThem) {
  ASSERT_EQ(1, PutRecord(o_.get(), "/r"));
  ASSERT_EQ(1, PutWord(o_.get(), "12/03/2024", 0));
  ASSERT_EQ(1, PutWord(o_.get(), "<DATE>", 0));
  ASSERT_EQ(1, PutWord(o_.get(), "12/03/2024", 5));  // known date: no new mark
  ASSERT_EQ(1, PutWord(o_.get(), "<DATE>", 5));
  ASSERT_EQ(1, PutRecord(o_.get(), "/s"));
  ASSERT_EQ(1, PutWord(o_.get(), "01/01/1999", 0));
  ASSERT_EQ(1, PutWord(o_.get(), "<DATE>", 0));
  ASSERT_EQ(1, PutWord(o_.get(), "<DATE>", 1));  // nothing pending
  IndexDump dump = CloseAndRead();
  const WordInfo& a = dump.words["12/03/2024"];
  const WordInfo& b = dump.words["01/01/1999"];
  EXPECT_EQ(10, a.bucket);
  EXPECT_EQ(10, b.bucket);
  EXPECT_EQ(2u, a.count);
  const WordInfo& marks = dump.words["<DATE>"];
  EXPECT_EQ((std::vector<Posting>{{a.offset, 0}, {b.offset, 0}}), marks.postings);
}

TEST_F(Indexing, RemoveRestoreStampsAndFind) {
  for (const char* name : {"/docs/A.txt", "/docs/b.txt", "/Docs/c.txt", "/docs/sub/d.txt", "loose"}) {
    ASSERT_EQ(1, PutRecord(o_.get(), name, 3));
  }
  EXPECT_EQ(1, o_->RemoveRecord("/docs/b.txt", 11));
  EXPECT_EQ(0, o_->RemoveRecord("/docs/b.txt", 11));  // already removed
  EXPECT_EQ(0, o_->RemoveRecord("/none", 5));
  int32_t stamp = 0;
  EXPECT_EQ(0, o_->GetRecordStamp("/docs/b.txt", 11, &stamp));
  EXPECT_EQ(0, o_->RestoreRecord("/docs/b.txt", 11, 4));  // stamp differs
  EXPECT_EQ(1, o_->RestoreRecord("/docs/b.txt", 11, 3));
  EXPECT_EQ(0, o_->Removed());
  EXPECT_EQ(1, o_->SetRecordStamp("/docs/b.txt", 11, 44));
  EXPECT_EQ(1, o_->GetRecordStamp("/docs/b.txt", 11, &stamp));
  EXPECT_EQ(44, stamp);
  EXPECT_EQ(0, o_->SetRecordStamp("/nope", 5, 1));
  int32_t slot = 0;
  EXPECT_EQ(0, o_->FindRecord("/docs/a.txt", 11, &slot));  // names are case-sensitive
  EXPECT_GT(slot, 0);
  EXPECT_EQ(1, o_->FindRecord("/docs/A.txt", 11, &slot));
  // The folder part in any letter case; subfolders stay.
  EXPECT_EQ(1, o_->RemoveFolder("/DOCS", 5));
  EXPECT_EQ((std::vector<std::string>{"/docs/sub/d.txt", "loose"}), AllRecords(o_.get()));
  EXPECT_EQ(1, o_->RemoveFolder("", 0));  // names without a folder
  EXPECT_EQ((std::vector<std::string>{"/docs/sub/d.txt"}), AllRecords(o_.get()));
  EXPECT_EQ(1, o_->RemoveAll());
  EXPECT_EQ(5, o_->Removed());
  EXPECT_TRUE(AllRecords(o_.get()).empty());
}

TEST_F(Indexing, EnumRecordsWalksIntoTheNextChunk) {
  // Names of 30000 bytes: a chunk passes 16 MiB after 559 of them.
  std::string base(29990, 'n');
  constexpr int kRecords = 600;
  for (int i = 0; i < kRecords; ++i) ASSERT_EQ(1, PutRecord(o_.get(), base + std::to_string(10000 + i)));
  EXPECT_TRUE(Exists(dir() + "001.RTB"));
  ASSERT_EQ(1, o_->RemoveRecord((base + "10000").data(), 29995));
  std::vector<std::string> names = AllRecords(o_.get());
  ASSERT_EQ(static_cast<size_t>(kRecords - 1), names.size());
  EXPECT_EQ(base + "10001", names.front());
  EXPECT_EQ(base + "10599", names.back());
  const char* name;
  uint16_t n;
  EXPECT_EQ(0, o_->EnumRecords(0, &name, &n));
  IndexDump dump = CloseAndRead();
  EXPECT_EQ(static_cast<size_t>(kRecords), dump.records.size());
}

TEST_F(Indexing, EnumWordsByPattern) {
  ASSERT_EQ(1, PutWord(o_.get(), "the", 0));
  ASSERT_EQ(1, PutRecord(o_.get(), "/r"));
  for (const char* w : {"testing", "resting", "tester", "best", "attest"}) ASSERT_EQ(1, PutWord(o_.get(), w, 0));
  struct Case {
    const char* pattern;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"test*", {"testing", "tester"}},
      {"*ing", {"testing", "resting"}},
      {"*EST*", {"testing", "resting", "tester", "best", "attest"}},
      {"*est", {"best", "attest"}},
      {"test", {}},
      {"*", {}},
      {"*t-t*", {}},
      {"", {"the"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(c.words, AllWords(o_.get(), c.pattern));
  }
  const char* word;
  uint8_t n;
  EXPECT_EQ(-1, o_->EnumWords("*ing", &word, &n));
  EXPECT_EQ(-1, o_->EnumWords(nullptr, &word, &n));  // continues
  EXPECT_EQ("resting", std::string(word, n));
  EXPECT_EQ(0, o_->EnumWords(nullptr, &word, &n));
}

TEST_F(Indexing, ChangingOperationsSwitchAReaderToWriting) {
  ASSERT_EQ(1, PutRecord(o_.get(), "/r", 1));
  ASSERT_EQ(1, o_->CloseIndex());
  struct Case {
    const char* name;
    std::function<int32_t(IndexObject*)> call;
  };
  int added = 0;  // numbers each added record so its name is new
  const Case cases[] = {
      {"RemoveRecord", [](IndexObject* o) { return o->RemoveRecord("/r", 2); }},
      {"RestoreRecord", [](IndexObject* o) { return o->RestoreRecord("/r", 2, 1); }},
      {"SetRecordStamp", [](IndexObject* o) { return o->SetRecordStamp("/r", 2, 1); }},
      {"PutRecord", [&added](IndexObject* o) { return PutRecord(o, "/new" + std::to_string(++added)); }},
      {"RemoveFolder", [](IndexObject* o) { return o->RemoveFolder("/x", 2); }},
      {"RemoveAll", [](IndexObject* o) { return o->RemoveAll(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(1, o_->OpenIndex(3, nullptr, nullptr, 0, 0, 0));
    ASSERT_EQ(1, o_->IsReadOnly());
    EXPECT_EQ(1, c.call(o_.get()));
    EXPECT_EQ(0, o_->IsReadOnly());
    ASSERT_EQ(1, o_->CloseIndex());
  }
  // Words and fields need an index open for writing.
  ASSERT_EQ(1, o_->OpenIndex(3, nullptr, nullptr, 0, 0, 0));
  EXPECT_EQ(0, PutWord(o_.get(), "word", 0));
  EXPECT_EQ(2, o_->GetError());
}

TEST_F(Indexing, ProgressCallbackCanCancelTheMerge) {
  ASSERT_EQ(1, PutRecord(o_.get(), "/r"));
  for (int i = 0; i < 10; ++i) ASSERT_EQ(1, PutWord(o_.get(), "word" + std::to_string(i), i));
  struct Seen {
    IndexObject* o;
    int calls = 0;
  } seen{o_.get()};
  SetIndexProgressCallback(o_.get(), [](void* user, int32_t, int32_t) {
    auto* s = static_cast<Seen*>(user);
    if (++s->calls == 3) s->o->Cancel();
  }, &seen);
  ASSERT_EQ(1, o_->CloseIndex());
  EXPECT_EQ(3, seen.calls);
  IndexDump dump = ReadIndex(dir());
  // Three buckets merged; the others' words stay with no postings.
  size_t withPostings = 0;
  for (auto& [text, w] : dump.words) withPostings += w.postings.size();
  EXPECT_EQ(3u, withPostings);
  uint32_t counted = 0;
  for (int b = 0; b < 128; ++b) counted += U32At(dump.header, 48 + 4 * b);
  EXPECT_EQ(3u, counted);
  // A later pass merges cleanly over the dropped words.
  ASSERT_EQ(1, o_->OpenIndex(3, nullptr, nullptr, 0, 0, 0));
  SetIndexProgressCallback(o_.get(), nullptr, nullptr);
  ASSERT_EQ(1, PutRecord(o_.get(), "/s"));
  for (int i = 0; i < 10; ++i) ASSERT_EQ(1, PutWord(o_.get(), "word" + std::to_string(i), i));
  ASSERT_EQ(1, o_->CloseIndex());
  dump = ReadIndex(dir());
  for (int i = 0; i < 10; ++i) EXPECT_GE(dump.words["word" + std::to_string(i)].postings.size(), 1u);
  EXPECT_EQ(13, [&] { int n = 0; for (auto& [t, w] : dump.words) n += static_cast<int>(w.postings.size()); return n; }());
}

}  // namespace
}  // namespace varnix_test
