// A generated corpus indexed in several write passes with removals between
// them, closed, reopened for reading and compared with what was put.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "index_reader.h"
#include "test_support.h"

namespace varnix_test {
namespace {

// The model of one entry as it was put: stamp is the value given to PutRecord, and removed is set
// both for explicit removals and for an entry that a later re-put of the same name has superseded.
struct ModelRecord {
  std::string name;
  int32_t stamp;
  bool removed = false;
  // (word, position, zone) as put.
  std::vector<std::tuple<std::string, int32_t, int32_t>> words;
};

// Draws everything from one seeded generator, so a given seed always yields the same vocabulary
// and the same sequence of words and counts, and the test is repeatable.
class Corpus {
 public:
  explicit Corpus(uint32_t seed) : rng_(seed) {
    std::uniform_int_distribution<int> len(2, 12), letter(0, 25);
    // Two-letter draws can produce "of", "to" or "in", so stop words are kept out here; the only
    // stop word that reaches records is the explicit "the". The set drops duplicates until 5000
    // distinct words remain.
    while (vocabulary_.size() < 5000) {
      std::string w;
      for (int i = len(rng_); i > 0; --i) w.push_back(static_cast<char>('a' + letter(rng_)));
      if (!stopWords_.count(w)) vocabulary_.insert(w);
    }
    words_.assign(vocabulary_.begin(), vocabulary_.end());
  }
  const std::set<std::string>& StopWords() const { return stopWords_; }
  std::string Word() {
    // Skewed towards the first words, as text is.
    std::uniform_real_distribution<double> u(0, 1);
    // The product of two uniforms in [0, 1) leans towards 0 and stays below 1, so i is always a
    // valid index; for example, 0.5 × 0.5 × 5000 picks word 1250.
    size_t i = static_cast<size_t>(static_cast<double>(words_.size()) * u(rng_) * u(rng_));
    return words_[i];
  }
  int Count(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

 private:
  std::mt19937 rng_;
  std::set<std::string> stopWords_{"the", "of", "and", "to", "in"};
  std::set<std::string> vocabulary_;
  std::vector<std::string> words_;
};

TEST(RoundTrip, SeveralPassesWithRemovals) {
  ScratchDir d;
  Corpus corpus(12345);
  std::vector<ModelRecord> model;
  std::map<std::string, uint32_t> fieldNumbers;
  const std::vector<std::string> fieldPaths = {"/mail/subject", "/mail/body", "/mail/from"};

  ObjectPtr o = CreateIndex(d.Index(), true);
  ASSERT_TRUE(o);
  // These words are put before any record; the checks below expect them to be reported by
  // IsStopWord, counted once each in UniqWords and kept out of the postings.
  for (const std::string& s : corpus.StopWords()) ASSERT_EQ(1, PutWord(o.get(), s, 0));

  // Counts records across all passes, so every name is unique and each amount (next × 10) is
  // distinct.
  int next = 0;
  for (int pass = 0; pass < 4; ++pass) {
    if (pass > 0) {
      ASSERT_EQ(1, o->OpenIndex(3, nullptr, nullptr, 0, 0, 0));
    }
    for (int r = 0; r < 800; ++r, ++next) {
      ModelRecord rec;
      // The folder is next % 7, so every seventh record lands in folder3, which the removal in
      // pass 2 relies on.
      rec.name = "/corpus/folder" + std::to_string(next % 7) + "/doc" + std::to_string(next) + ".txt";
      rec.stamp = pass + 1;
      ASSERT_EQ(1, PutRecord(o.get(), rec.name, rec.stamp, static_cast<uint32_t>(next * 10)));
      int32_t zone = 0;
      int32_t position = 0;
      for (int w = corpus.Count(5, 60); w > 0; --w) {
        // About one word in twenty opens a new field; PutField returns the zone number, and the
        // following words carry it until the next field.
        if (corpus.Count(0, 19) == 0) {
          const std::string& path = fieldPaths[static_cast<size_t>(corpus.Count(0, 2))];
          zone = PutField(o.get(), path);
          ASSERT_GT(zone, 0);
          fieldNumbers[path] = static_cast<uint32_t>(zone);
        }
        // About one word in ten is the stop word "the". It still takes a position, but the
        // expected postings below skip it.
        std::string word = corpus.Count(0, 9) == 0 ? "the" : corpus.Word();
        ASSERT_EQ(1, PutWord(o.get(), word, position, zone));
        rec.words.emplace_back(word, position, zone);
        position += corpus.Count(1, 3);
      }
      model.push_back(std::move(rec));
    }
    // Re-put a few older records with a new stamp: the old entry is removed.
    for (int k = 0; k < 20 && pass > 0; ++k) {
      // k × 13 + pass stays below 800 for every k, so it always names a record put in an earlier
      // pass. Records already superseded or removed are skipped.
      ModelRecord& old = model[static_cast<size_t>(k * 13 + pass)];
      if (old.removed) continue;
      ModelRecord again{old.name, 100 + pass, false, {}};
      ASSERT_EQ(1, PutRecord(o.get(), again.name, again.stamp));
      ASSERT_EQ(1, PutWord(o.get(), "again", 0));
      again.words.emplace_back("again", 0, 0);
      old.removed = true;
      model.push_back(std::move(again));
    }
    ASSERT_EQ(1, o->CloseIndex());
    // Removals between passes, in a pass of their own.
    ASSERT_EQ(1, o->OpenIndex(3, nullptr, nullptr, 0, 0, 0));
    // Every 37th entry from offset pass is removed. The model marks an entry only when
    // RemoveRecord reports success.
    for (size_t k = static_cast<size_t>(pass); k < model.size(); k += 37) {
      if (!model[k].removed && o->RemoveRecord(model[k].name.data(), static_cast<int32_t>(model[k].name.size())))
        model[k].removed = true;
    }
    if (pass == 2) {
      // The folder is given in different case and without the trailing slash (15 characters),
      // while the model matches "/corpus/folder3/" in lower case, so the engine is expected to
      // compare folders without regard to case.
      ASSERT_EQ(1, o->RemoveFolder("/CORPUS/Folder3", 15));
      for (auto& rec : model) {
        if (rec.name.rfind("/corpus/folder3/", 0) == 0) rec.removed = true;
      }
    }
    ASSERT_EQ(1, o->CloseIndex());
  }

  // Read back through the engine.
  o = OpenIndex(d.Index());
  ASSERT_TRUE(o);
  std::vector<std::string> live;
  int removed = 0;
  for (const auto& rec : model) {
    if (rec.removed) {
      ++removed;
    } else {
      live.push_back(rec.name);
    }
  }
  // Records counts every entry ever put, removed or superseded ones included; Removed counts only
  // the latter.
  EXPECT_EQ(static_cast<int32_t>(model.size()), o->Records());
  EXPECT_EQ(removed, o->Removed());
  // Live names are expected in the order they were put, and the model is appended in that same
  // order.
  EXPECT_EQ(live, AllRecords(o.get()));
  EXPECT_EQ(static_cast<int32_t>(fieldNumbers.size()), o->Fields());
  std::set<std::string> liveNames(live.begin(), live.end());
  for (const auto& rec : model) {
    // A lookup by name would find the newer live entry, so the stamp of the old one cannot be
    // checked this way.
    if (rec.removed && liveNames.count(rec.name)) continue;  // a newer entry has the name
    int32_t stamp = 0, slot = 0;
    int32_t n = static_cast<int32_t>(rec.name.size());
    if (rec.removed) {
      EXPECT_EQ(0, o->GetRecordStamp(rec.name.data(), n, &stamp));
    } else {
      ASSERT_EQ(1, o->FindRecord(rec.name.data(), n, &slot)) << rec.name;
      ASSERT_EQ(1, o->GetRecordStamp(rec.name.data(), n, &stamp));
      EXPECT_EQ(rec.stamp, stamp);
    }
  }
  for (const std::string& s : corpus.StopWords()) EXPECT_EQ(1, o->IsStopWord(s.data(), static_cast<uint8_t>(s.size())));

  // And raw, from the files: every word's postings, in order.
  IndexDump dump = ReadIndex(d.Index() + "/");
  ASSERT_EQ(model.size(), dump.records.size());
  std::map<std::string, std::vector<Posting>> expected;
  uint32_t postings = 0;
  for (size_t i = 0; i < model.size(); ++i) {
    EXPECT_EQ(model[i].name, dump.records[i].name);
    EXPECT_EQ(model[i].removed, dump.records[i].removed);
    for (const auto& [word, position, zone] : model[i].words) {
      if (corpus.StopWords().count(word)) continue;
      // Stored positions are absolute: the record's start plus the word's position. For example,
      // start 1000 and position 7 give 1007.
      expected[word].push_back({dump.records[i].start + static_cast<uint32_t>(position), static_cast<uint32_t>(zone)});
      ++postings;
    }
  }
  size_t ordinary = 0;
  for (const auto& [word, info] : dump.words) {
    // Words beginning with '/' are field segments that the engine adds; the model does not hold
    // them, so they are checked separately.
    if (word[0] == '/') continue;
    ++ordinary;
    auto it = expected.find(word);
    ASSERT_NE(expected.end(), it) << word;
    ASSERT_EQ(it->second.size(), info.count) << word;
    ASSERT_EQ(it->second, info.postings) << word;
  }
  EXPECT_EQ(expected.size(), ordinary);
  uint32_t fieldWordPostings = 0;
  for (const auto& [word, info] : dump.words) {
    if (word[0] == '/') fieldWordPostings += info.count;
  }
  // Words() counts ordinary postings plus field-segment postings, but not occurrences of stop
  // words.
  EXPECT_EQ(static_cast<int32_t>(postings + fieldWordPostings), o->Words());
  EXPECT_EQ(static_cast<int32_t>(dump.words.size() + corpus.StopWords().size()), o->UniqWords());
  ASSERT_EQ(fieldNumbers.size(), dump.fields.size());
  for (const FieldInfo& f : dump.fields) EXPECT_EQ(fieldNumbers[f.path], f.number);
  // The words of the index as the engine enumerates them.
  std::set<std::string> enumerated;
  // The patterns "*a*" through "*z*" together match every generated word, and field segments too,
  // since those contain letters.
  for (char c = 'a'; c <= 'z'; ++c) {
    for (const std::string& w : AllWords(o.get(), std::string("*") + c + "*")) enumerated.insert(w);
  }
  std::set<std::string> expectedWords;
  for (const auto& [w, p] : expected) expectedWords.insert(w);
  // Field segments are words too (they begin with '/').
  for (const auto& [w, info] : dump.words) {
    if (w[0] == '/') expectedWords.insert(w);
  }
  EXPECT_EQ(expectedWords, enumerated);
}

}  // namespace
}  // namespace varnix_test
