// Queries over a small hand-made index: every operator of the query
// language, the failing combinations, the result operations and sorting.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "test_support.h"

namespace varnix_test {
namespace {

// Results as "name:hit,hit name:..." in name order; a hit is its position,
// with "/span" when it covers more than one word.
std::string Describe(IndexObject* o, int32_t count) {
  std::map<std::string, std::string> byName;
  for (int32_t i = 0; i < count; ++i) {
    const char* name = nullptr;
    uint16_t length = 0;
    int32_t stamp = 0, n = 0;
    const Hit* hits = nullptr;
    EXPECT_EQ(1, o->GetResult(static_cast<uint32_t>(i), &name, &length, &stamp));
    EXPECT_EQ(1, o->GetResultHits(static_cast<uint32_t>(i), &hits, &n));
    std::ostringstream s;
    for (int32_t k = 0; k < n; ++k) {
      s << (k ? "," : "") << hits[k].position;
      if (hits[k].span != 1) s << "/" << hits[k].span;
    }
    byName[std::string(name, length)] = s.str();
  }
  std::string out;
  for (auto& [name, hits] : byName) out += (out.empty() ? "" : " ") + name + ":" + hits;
  return out;
}

void PutWords(IndexObject* o, const std::string& text, int32_t zone = 0) {
  std::istringstream in(text);
  std::string w;
  for (int32_t pos = 0; in >> w; ++pos) ASSERT_EQ(1, PutWord(o, w, pos, zone)) << w;
}

class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    ObjectPtr o = CreateIndex(d_.Index());
    ASSERT_TRUE(o);
    PutWord(o.get(), "the", 0);
    PutWord(o.get(), "of", 0);
    ASSERT_EQ(1, PutRecord(o.get(), "a"));
    PutWords(o.get(), "the quick brown fox jumps over the lazy dog");
    ASSERT_EQ(1, PutRecord(o.get(), "b"));
    PutWords(o.get(), "brown dog of the year");
    ASSERT_EQ(1, PutRecord(o.get(), "c"));
    PutWords(o.get(), "quick fox quick fox");
    ASSERT_EQ(1, PutRecord(o.get(), "d"));
    PutWords(o.get(), "lazy cat sleeps 12/03/2024");
    ASSERT_EQ(1, PutWord(o.get(), "<DATE>", 3));
    ASSERT_EQ(1, PutRecord(o.get(), "e"));
    ASSERT_EQ(1, PutField(o.get(), "/mail/subject"));
    ASSERT_EQ(2, PutField(o.get(), "/mail/body"));
    ASSERT_EQ(1, PutWord(o.get(), "hello", 0, 1));
    ASSERT_EQ(1, PutWord(o.get(), "world", 1, 2));
    ASSERT_EQ(1, PutWord(o.get(), "hello", 2, 2));
    ASSERT_EQ(1, o->CloseIndex());
    o_ = OpenIndex(d_.Index());
    ASSERT_TRUE(o_);
  }

  ScratchDir d_;
  ObjectPtr o_;
};

TEST_F(Search, QueriesGiveTheirRecordsAndHits) {
  const struct {
    const char* query;
    const char* expected;
  } cases[] = {
      {"fox", "a:3 c:1,3"},
      {"FOX", "a:3 c:1,3"},
      {"missing", ""},
      {"brown fox", "a:2/2"},
      {"quick fox", "c:0/2,2/2"},
      {"quick fox quick", "c:0/3"},
      {"over lazy", ""},
      {"over the lazy", "a:5/3"},  // a dropped stop word leaves a gap of one
      {"dog of the year", "b:1/4"},
      {"dog year", ""},
      {"jumps the lazy", ""},
      {"fox & dog", "a:3,8"},
      {"fox | dog", "a:3,8 b:1 c:1,3"},
      {"^fox", "b: d: e:"},
      {"dog & ^fox", "b:1"},
      {"fox & ^fox", "a: c:"},  // AND with a negated list removes positions, not records
      {"^(fox | dog | cat)", "e:"},
      {"fox ^jumps", "c:1,3"},  // fox not followed by jumps
      {"brown ,2, dog", "b:0,1"},
      {"quick ,, fox", "c:0,1,2,3"},
      {"fox ,1, quick", "c:1,2"},
      {"lazy ,9999999999, dog", "a:7,8"},
      {"qu*", "a:1 c:0,2"},
      {"*ox", "a:3 c:1,3"},
      {"*ump*", "a:4"},
      {"*a*", "a:7 b:4 d:0,1"},
      {"qu* fox", "c:0/2,2/2"},
      {"[quick[fox]dog]", "a:1,3,8"},
      {"[brown[fox]lazy]", "a:2,3,7"},
      {"[dog[fox]lazy]", ""},
      {"(fox | cat) & lazy", "a:3,7 d:0,1"},
      {"fox | cat & lazy", "a:3,7 d:0,1"},  // left to right, no precedence
      {"<01/03/2024 31/03/2024>", "d:3"},
      {"<12/03/2024 12/03/2024>", "d:3"},
      {"<13/03/2024 31/12/2024>", ""},
      {"<01/01/2023 11/03/2024>", ""},
      {"/mail/subject[hello]", "e:0"},
      {"/mail/body[hello]", "e:2"},
      {"//body[hello | world]", "e:1,2"},
      {"//mail[hello]", "e:0,2"},
      {"/subject[hello]", ""},  // anchored: /subject is not at a field's start
      {"//subject[hello world]", ""},
      {"//mail/body[world]", "e:1"},
  };
  for (const auto& c : cases) {
    int32_t count = -1, hits = -1;
    ASSERT_EQ(1, o_->Search(c.query, &count, &hits)) << c.query << " error " << o_->GetError();
    EXPECT_EQ(c.expected, Describe(o_.get(), count)) << c.query;
  }
}

TEST_F(Search, HitsInsideAZoneCarryTheirFieldNumber) {
  int32_t count = 0, hits = 0;
  ASSERT_EQ(1, o_->Search("//mail[hello]", &count, &hits));
  ASSERT_EQ(1, count);
  const Hit* h = nullptr;
  int32_t n = 0;
  ASSERT_EQ(1, o_->GetResultHits(0, &h, &n));
  ASSERT_EQ(2, n);
  EXPECT_EQ(1, h[0].zone);
  EXPECT_EQ(2, h[1].zone);
  ASSERT_EQ(1, o_->Search("hello", &count, &hits));
  ASSERT_EQ(1, o_->GetResultHits(0, &h, &n));
  EXPECT_EQ(0, h[0].zone);
}

TEST_F(Search, BadQueriesFailWithoutAnErrorCode) {
  for (const char* q : {"(fox", "fox)", "((fox)", "fox &", "& fox", "fox | | dog", "^fox ^dog", "^fox ,, dog",
                        "fox ,2, ^dog", "[^fox[dog]lazy]", "fox ,2 dog", "<1/03/2024 31/03/2024>",
                        "<01/03/2024 31/03/2024", "/mail", "//[fox]", "***", "", "fox ] dog", "[fox[dog]"}) {
    int32_t count = -1, hits = -1;
    o_->ClearError();
    EXPECT_EQ(0, o_->Search(q, &count, &hits)) << q;
    EXPECT_EQ(0, o_->GetError()) << q;
    EXPECT_EQ(0, count) << q;
    const char* name = "x";
    uint16_t length = 1;
    int32_t stamp = 1;
    EXPECT_EQ(0, o_->GetResult(0, &name, &length, &stamp)) << q;
  }
}

TEST_F(Search, StopWordsOnlyGiveErrorTen) {
  int32_t count = 0, hits = 0;
  EXPECT_EQ(0, o_->Search("the", &count, &hits));
  EXPECT_EQ(10, o_->GetError());
  EXPECT_EQ(0, o_->Search("the of (the)", &count, &hits));
  EXPECT_EQ(10, o_->GetError());
  // Stop words beside real terms are dropped.
  o_->ClearError();
  EXPECT_EQ(1, o_->Search("the fox & the", &count, &hits));
  EXPECT_EQ("a:3 c:1,3", Describe(o_.get(), count));
}

TEST_F(Search, ResultIndicesWrapOnceAndSortingOrders) {
  int32_t count = 0, hits = 0;
  ASSERT_EQ(1, o_->Search("fox | brown | lazy", &count, &hits));
  ASSERT_EQ(4, count);  // a b c d
  EXPECT_EQ(7, hits);
  auto nameAt = [&](uint32_t i) {
    const char* name = nullptr;
    uint16_t length = 0;
    int32_t stamp = 0;
    return o_->GetResult(i, &name, &length, &stamp) ? std::string(name, length) : std::string("-");
  };
  EXPECT_EQ("a", nameAt(0));
  EXPECT_EQ("d", nameAt(3));
  EXPECT_EQ("a", nameAt(4));  // count .. 2 * count - 1 wrap
  EXPECT_EQ("d", nameAt(7));
  EXPECT_EQ("-", nameAt(8));
  // Scores: hits + hits / (words - 1): c (2 hits in 4 words) 2.67, a (3 in
  // 9) 3.375, b (1 in 5) 1.25, d (1 in 4) 1.33.
  ASSERT_EQ(1, o_->SortResults(2));
  float score = 0;
  ASSERT_EQ(1, GetResultScore(o_.get(), 0, &score));
  EXPECT_FLOAT_EQ(3.375f, score);
  ASSERT_EQ(1, GetResultScore(o_.get(), 7, &score));
  EXPECT_FLOAT_EQ(1.25f, score);
  EXPECT_EQ(0, GetResultScore(o_.get(), 8, &score));
  EXPECT_EQ("a c d b", nameAt(0) + " " + nameAt(1) + " " + nameAt(2) + " " + nameAt(3));
  ASSERT_EQ(1, o_->SortResults(1));
  EXPECT_EQ("a b c d", nameAt(0) + " " + nameAt(1) + " " + nameAt(2) + " " + nameAt(3));
  EXPECT_EQ(1, o_->SortResults(7));  // no change
}

struct Notes {
  std::vector<std::pair<int32_t, int32_t>> seen;
  IndexObject* cancelOn = nullptr;
};

void Record(void* user, int32_t stage, int32_t value) {
  auto* n = static_cast<Notes*>(user);
  n->seen.emplace_back(stage, value);
  if (n->cancelOn) n->cancelOn->Cancel();
}

TEST_F(Search, SearchToListSortsAndNotifies) {
  Notes notes;
  SetIndexProgressCallback(o_.get(), Record, &notes);
  ResultList list{nullptr, 0, 0};
  int window = 0;
  ASSERT_EQ(1, o_->SearchToList(&window, "quick | fox | dog", &list, 2));
  ASSERT_EQ(3, list.count);
  EXPECT_EQ(8, list.totalHits);
  EXPECT_EQ("c", std::string(list.items[0].name, list.items[0].nameLength));  // 4 hits in 4 words
  EXPECT_EQ(4, list.items[0].hitCount);
  EXPECT_EQ("a", std::string(list.items[1].name, list.items[1].nameLength));
  EXPECT_EQ(1, list.items[1].stamp);
  EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{VARNIX_PROGRESS_LIST, 0}, {VARNIX_PROGRESS_LIST, 3}}),
            notes.seen);
  // A list that is not empty on entry is reused without notifications.
  notes.seen.clear();
  ASSERT_EQ(1, o_->SearchToList(&window, "lazy", &list, 1));
  EXPECT_EQ(2, list.count);
  EXPECT_TRUE(notes.seen.empty());
  EXPECT_EQ(0, o_->SearchToList(&window, "(lazy", &list, 1));
  EXPECT_EQ(0, list.count);
  std::free(list.items);
}

TEST_F(Search, CancelStopsAWildcardWithWhatItCollected) {
  Notes notes;
  notes.cancelOn = o_.get();
  SetIndexProgressCallback(o_.get(), Record, &notes);
  int32_t count = -1, hits = -1;
  ASSERT_EQ(1, o_->Search("*o*", &count, &hits));
  EXPECT_EQ(0, count);
  EXPECT_EQ(1u, notes.seen.size());
  notes.cancelOn = nullptr;
  ASSERT_EQ(1, o_->Search("*o*", &count, &hits));  // the next search starts afresh
  EXPECT_EQ(4, count);
}

TEST(SearchRecords, RemovedRecordsAreNeverResults) {
  ScratchDir d;
  ObjectPtr o = CreateIndex(d.Index());
  for (const char* name : {"r1", "r2", "r3"}) {
    ASSERT_EQ(1, PutRecord(o.get(), name));
    PutWords(o.get(), "alpha beta");
  }
  ASSERT_EQ(1, o->CloseIndex());
  o = OpenIndex(d.Index());
  ASSERT_EQ(1, o->RemoveRecord("r2", 2));
  int32_t count = 0, hits = 0;
  ASSERT_EQ(1, o->Search("alpha", &count, &hits));
  EXPECT_EQ("r1:0 r3:0", Describe(o.get(), count));
  ASSERT_EQ(1, o->Search("^gamma", &count, &hits));
  EXPECT_EQ("r1: r3:", Describe(o.get(), count));
  // Another record removed and the first restored: as many removed as
  // before, but other records.
  ASSERT_EQ(1, o->RestoreRecord("r2", 2, 1));
  ASSERT_EQ(1, o->RemoveRecord("r3", 2));
  ASSERT_EQ(1, o->Search("alpha", &count, &hits));
  EXPECT_EQ("r1:0 r2:0", Describe(o.get(), count));
}

TEST(SearchRecords, AWriterSearchesWhatItPutAndKeepsIndexing) {
  ScratchDir d;
  ObjectPtr o = CreateIndex(d.Index());
  ASSERT_EQ(1, PutRecord(o.get(), "one"));
  PutWords(o.get(), "red green");
  int32_t count = 0, hits = 0;
  ASSERT_EQ(1, o->Search("green", &count, &hits));
  EXPECT_EQ("one:1", Describe(o.get(), count));
  ASSERT_EQ(1, PutRecord(o.get(), "two"));
  PutWords(o.get(), "green blue");
  ASSERT_EQ(1, o->Search("green", &count, &hits));
  EXPECT_EQ("one:1 two:0", Describe(o.get(), count));
  ASSERT_EQ(1, PutRecord(o.get(), "three"));
  PutWords(o.get(), "blue green");
  // SearchFirst also sees the postings still buffered, at their places.
  int32_t first = 0, found = 0;
  ASSERT_EQ(1, o->SearchFirst("green", &first, &found, &hits));
  EXPECT_EQ("one:1 three:1 two:0", Describe(o.get(), found));
  ASSERT_EQ(1, PutRecord(o.get(), "four"));
  PutWords(o.get(), "green");
  ASSERT_EQ(1, o->CloseIndex());
  o = OpenIndex(d.Index());
  ASSERT_EQ(1, o->Search("green", &count, &hits));
  EXPECT_EQ("four:0 one:1 three:1 two:0", Describe(o.get(), count));
  ASSERT_EQ(1, o->Search("blue green", &count, &hits));
  EXPECT_EQ("three:0/2", Describe(o.get(), count));
}

TEST(SearchRecords, SearchNextContinuesInSteps) {
  ScratchDir d;
  ObjectPtr o = CreateIndex(d.Index());
  for (int i = 0; i < 25; ++i) {
    ASSERT_EQ(1, PutRecord(o.get(), "r" + std::to_string(100 + i)));
    PutWords(o.get(), i % 2 ? "odd word" : "even word");
  }
  ASSERT_EQ(1, o->CloseIndex());
  o = OpenIndex(d.Index());
  int32_t count = 10, found = 0, hits = 0;
  ASSERT_EQ(1, o->SearchFirst("word", &count, &found, &hits));
  EXPECT_EQ(10, count);
  EXPECT_EQ(10, found);
  uint32_t more = 10;
  ASSERT_EQ(1, o->SearchNext("word", &more, &found, &hits));
  EXPECT_EQ(20u, more);
  EXPECT_EQ(20, found);
  EXPECT_EQ(10, hits);
  more = 10;
  ASSERT_EQ(1, o->SearchNext("word", &more, &found, &hits));
  EXPECT_EQ(25u, more);
  EXPECT_EQ(25, found);
  EXPECT_EQ(5, hits);
  const char* name = nullptr;
  uint16_t length = 0;
  int32_t stamp = 0;
  ASSERT_EQ(1, o->GetResult(24, &name, &length, &stamp));
  EXPECT_EQ("r124", std::string(name, length));
  more = 10;
  ASSERT_EQ(1, o->SearchNext("word", &more, &found, &hits));
  EXPECT_EQ(25u, more);
  EXPECT_EQ(0, hits);
  // A first step of 0 covers everything; odd records only.
  count = 0;
  ASSERT_EQ(1, o->SearchFirst("odd", &count, &found, &hits));
  EXPECT_EQ(25, count);
  EXPECT_EQ(12, found);
}

TEST(SearchRecords, NoIndexOpenFails) {
  ScratchDir d;
  ObjectPtr o = MakeObject(d.Index());
  int32_t count = 0, hits = 0, found = 0;
  uint32_t more = 1;
  EXPECT_EQ(0, o->Search("x", &count, &hits));
  EXPECT_EQ(0, o->SearchFirst("x", &count, &found, &hits));
  EXPECT_EQ(0, o->SearchNext("x", &more, &found, &hits));
}

}  // namespace
}  // namespace varnix_test

namespace varnix_test {
namespace {

TEST(SearchRecords, MissingPostingFilesGiveErrorSix) {
  ScratchDir d;
  ObjectPtr o = CreateIndex(d.Index());
  ASSERT_EQ(1, PutRecord(o.get(), "r"));
  PutWords(o.get(), "alpha beta gamma");
  ASSERT_EQ(1, o->CloseIndex());
  for (int b = 0; b < 128; ++b) {
    char name[16];
    std::snprintf(name, sizeof name, "/%03d.ENT", b);
    std::remove((d.Index() + name).c_str());
  }
  o = OpenIndex(d.Index());
  int32_t count = 0, hits = 0;
  EXPECT_EQ(0, o->Search("beta", &count, &hits));
  EXPECT_EQ(6, o->GetError());
  EXPECT_EQ(0, o->Search("*a*", &count, &hits));
  EXPECT_EQ(6, o->GetError());
  o->ClearError();
  EXPECT_EQ(1, o->Search("delta", &count, &hits));  // no postings needed
  EXPECT_EQ(0, count);
}

}  // namespace
}  // namespace varnix_test

namespace varnix_test {
namespace {

// Records of equal score come in name order (bytes, the shorter first when
// one begins the other), however they were put and searched.
TEST(SearchRecords, EqualScoresSortByName) {
  ScratchDir d;
  ObjectPtr o = CreateIndex(d.Index());
  const char* const stems[] = {"doc", "Doc", "doc1", "d\xC3\xA9", "d\xFF", "do"};
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back(stems[i % 6] + std::to_string((i * 7919) % 300));
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(1, PutRecord(o.get(), names[i]));
    // Three groups of equal score: one, two or three hits in six words.
    PutWords(o.get(), i % 3 == 0 ? "port cat dog cow eel fox" : i % 3 == 1 ? "port pole dog cow eel fox"
                                                                   : "port pole post cow eel fox");
  }
  ASSERT_EQ(1, o->CloseIndex());
  o = OpenIndex(d.Index());
  auto expectOrder = [&](int32_t count) {
    float previousScore = 1e9f;
    std::string previousName;
    for (int32_t i = 0; i < count; ++i) {
      const char* name = nullptr;
      uint16_t length = 0;
      int32_t stamp = 0;
      float score = 0;
      ASSERT_EQ(1, o->GetResult(static_cast<uint32_t>(i), &name, &length, &stamp));
      ASSERT_EQ(1, GetResultScore(o.get(), static_cast<uint32_t>(i), &score));
      std::string n(name, length);
      ASSERT_LE(score, previousScore) << i;
      if (score == previousScore) {
        ASSERT_LT(previousName, n) << i;
      }
      previousScore = score;
      previousName = n;
    }
  };
  int32_t count = 0, hits = 0;
  ASSERT_EQ(1, o->Search("po*", &count, &hits));
  ASSERT_EQ(300, count);
  ASSERT_EQ(1, o->SortResults(2));
  expectOrder(count);
  // Results gathered in steps sort the same way.
  int32_t first = 70, found = 0;
  ASSERT_EQ(1, o->SearchFirst("po*", &first, &found, &hits));
  for (uint32_t more = 70; static_cast<uint32_t>(first) < names.size(); more = 70) {
    ASSERT_EQ(1, o->SearchNext("po*", &more, &found, &hits));
    first = static_cast<int32_t>(more);
  }
  ASSERT_EQ(300, found);
  ASSERT_EQ(1, o->SortResults(2));
  expectOrder(found);
}

}  // namespace
}  // namespace varnix_test
