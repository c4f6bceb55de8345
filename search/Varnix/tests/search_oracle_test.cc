// The engine's answers checked against a brute-force scan of the word
// streams that were indexed: a generated corpus in two write passes with
// removals, and many queries of every kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "test_support.h"

namespace varnix_test {
namespace {

// One record of the corpus; a word's index in words is its position, as given to PutWord.
struct Doc {
  std::string name;
  std::vector<std::string> words;  // stop words included, at their positions
  bool removed = false;
};

using HitList = std::vector<std::pair<int32_t, int32_t>>;  // position, span
using Answer = std::map<std::string, HitList>;

// Stop words are put before any record and are also in the vocabulary, so they appear in records
// at real positions.
const std::set<std::string> kStop = {"aa", "ab", "ac"};

// Holds a reference to the records, so they must outlive the oracle; here they live in the
// fixture.
class Oracle {
 public:
  explicit Oracle(const std::vector<Doc>& docs) : docs_(docs) {}

  // Records and hits where `match(words, p)` gives a span at position p.
  template <typename Match>
  Answer Scan(Match&& match) const {
    // Live records only; a record with no hits is left out, and hits come in ascending position
    // order.
    Answer out;
    for (const Doc& d : docs_) {
      if (d.removed) continue;
      HitList hits;
      for (size_t p = 0; p < d.words.size(); ++p) {
        if (int span = match(d.words, p)) hits.emplace_back(static_cast<int32_t>(p), span);
      }
      if (!hits.empty()) out[d.name] = hits;
    }
    return out;
  }
  Answer Word(const std::string& w) const {
    return Scan([&](const auto& ws, size_t p) { return ws[p] == w ? 1 : 0; });
  }
  // Words of the phrase; a stop word only holds a place.
  Answer Phrase(const std::vector<std::string>& phrase) const {
    // A stop word in the phrase matches any word at its place. For example, {"ab", "cd"} matches
    // any word followed by "cd", with span 2 at the first word's position.
    return Scan([&](const auto& ws, size_t p) {
      if (p + phrase.size() > ws.size()) return 0;
      for (size_t i = 0; i < phrase.size(); ++i) {
        if (!kStop.count(phrase[i]) && ws[p + i] != phrase[i]) return 0;
      }
      return static_cast<int>(phrase.size());
    });
  }
  Answer Prefix(const std::string& stem) const {
    // Stop words never match a prefix or suffix pattern, even when their letters fit.
    return Scan([&](const auto& ws, size_t p) { return !kStop.count(ws[p]) && ws[p].rfind(stem, 0) == 0 ? 1 : 0; });
  }
  Answer Suffix(const std::string& stem) const {
    return Scan([&](const auto& ws, size_t p) {
      const std::string& w = ws[p];
      return !kStop.count(w) && w.size() >= stem.size() && w.compare(w.size() - stem.size(), stem.size(), stem) == 0
                 ? 1
                 : 0;
    });
  }
  static Answer And(const Answer& a, const Answer& b) {
    Answer out;
    for (auto& [name, hits] : a) {
      auto it = b.find(name);
      // A record must have hits in both lists; its hits are the union of the two.
      if (it != b.end()) out[name] = Merge(hits, it->second);
    }
    return out;
  }
  static Answer Or(const Answer& a, const Answer& b) {
    Answer out = a;
    // For a name missing from a, out[name] first creates an empty list, so b's hits pass through
    // unchanged.
    for (auto& [name, hits] : b) out[name] = Merge(out[name], hits);
    return out;
  }
  static Answer AndNot(const Answer& a, const Answer& b) {
    Answer out;
    for (auto& [name, hits] : a) {
      // A record is kept only if b has no hit anywhere in it, and it keeps a's hits.
      if (!b.count(name)) out[name] = hits;
    }
    return out;
  }
  Answer Not(const Answer& a) const {
    Answer out;
    for (const Doc& d : docs_) {
      // Records without a hit of a, each given an empty hit list.
      if (!d.removed && !a.count(d.name)) out[d.name] = {};
    }
    return out;
  }
  static Answer Near(const Answer& a, const Answer& b, int within) {
    Answer out;
    for (auto& [name, ah] : a) {
      auto it = b.find(name);
      if (it == b.end()) continue;
      HitList left, right;
      for (auto [p, s] : ah) {
        bool any = false;
        for (auto [q, t] : it->second) {
          // A b hit must start at or after the end of the a hit, with a gap below within. For
          // example, with an a hit at 4 (span 1) and within 2, b at 5 or 6 qualifies but b at 7
          // does not.
          if (q >= p + s && q - (p + s) < within) {
            right.emplace_back(q, t);
            any = true;
          }
        }
        // Only a hits that have a partner are kept; a b hit near several a hits is added more than
        // once and then collapsed by Merge.
        if (any) left.emplace_back(p, s);
      }
      if (!left.empty()) out[name] = Merge(left, right);
    }
    return out;
  }
  static HitList Merge(HitList a, const HitList& b) {
    a.insert(a.end(), b.begin(), b.end());
    // The stable sort followed by unique on position keeps the first of several equal positions,
    // so a's span wins a tie: (3,2) from a and (3,1) from b give (3,2).
    std::stable_sort(a.begin(), a.end(), [](auto& x, auto& y) { return x.first < y.first; });
    a.erase(std::unique(a.begin(), a.end(), [](auto& x, auto& y) { return x.first == y.first; }), a.end());
    return a;
  }

 private:
  const std::vector<Doc>& docs_;
};

// Collects each result's name and hits. Because it uses EXPECT, a failed search is reported and
// the comparison still runs.
Answer Ask(IndexObject* o, const std::string& query) {
  int32_t count = 0, hits = 0;
  EXPECT_EQ(1, o->Search(query.c_str(), &count, &hits)) << query << " error " << o->GetError();
  Answer out;
  int64_t total = 0;
  for (int32_t i = 0; i < count; ++i) {
    const char* name = nullptr;
    uint16_t length = 0;
    int32_t stamp = 0, n = 0;
    const Hit* h = nullptr;
    o->GetResult(static_cast<uint32_t>(i), &name, &length, &stamp);
    o->GetResultHits(static_cast<uint32_t>(i), &h, &n);
    HitList& list = out[std::string(name, length)];
    for (int32_t k = 0; k < n; ++k) list.emplace_back(h[k].position, h[k].span);
    total += n;
  }
  // The search's total hit count must equal the sum of the per-result hit counts.
  EXPECT_EQ(total, hits) << query;
  return out;
}

class SearchOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 rng(20261212);
    // A small vocabulary of two- to five-letter words over few letters, so
    // that phrases, prefixes and suffixes recur.
    std::set<std::string> vocab;
    // Six letters and lengths of 2 to 5 make words share prefixes and suffixes often.
    std::uniform_int_distribution<int> len(2, 5), letter(0, 5);
    while (vocab.size() < 150) {
      std::string w;
      for (int i = len(rng); i > 0; --i) w.push_back(static_cast<char>('a' + letter(rng)));
      vocab.insert(w);
    }
    for (const std::string& s : kStop) vocab.insert(s);
    vocab_.assign(vocab.begin(), vocab.end());
    std::uniform_real_distribution<double> u(0, 1);
    auto word = [&] { return vocab_[static_cast<size_t>(static_cast<double>(vocab_.size()) * u(rng) * u(rng))]; };

    ObjectPtr o = CreateIndex(d_.Index());
    ASSERT_TRUE(o);
    for (const std::string& s : kStop) ASSERT_EQ(1, PutWord(o.get(), s, 0));
    for (int pass = 0; pass < 2; ++pass) {
      // The second pass writes into an existing index: it closes, reopens for reading, then begins
      // writing.
      if (pass == 1) {
        ASSERT_EQ(1, o->CloseIndex());
        o = OpenIndex(d_.Index());
        ASSERT_EQ(1, o->BeginWrite());
      }
      for (int i = 0; i < 150; ++i) {
        Doc d;
        d.name = "/corpus/" + std::to_string(pass) + "/" + std::to_string(i);
        int n = std::uniform_int_distribution<int>(1, 120)(rng);
        for (int k = 0; k < n; ++k) d.words.push_back(word());
        ASSERT_EQ(1, PutRecord(o.get(), d.name));
        // Positions are the word indexes 0, 1, 2 and so on, matching the oracle's p.
        for (size_t k = 0; k < d.words.size(); ++k) ASSERT_EQ(1, PutWord(o.get(), d.words[k], static_cast<int32_t>(k)));
        docs_.push_back(std::move(d));
      }
    }
    // Every 23rd record from index 7 is removed, across both passes, while the index is still open
    // for writing.
    for (size_t i = 7; i < docs_.size(); i += 23) {
      ASSERT_EQ(1, o->RemoveRecord(docs_[i].name.c_str(), static_cast<int32_t>(docs_[i].name.size())));
      docs_[i].removed = true;
    }
    ASSERT_EQ(1, o->CloseIndex());
    o_ = OpenIndex(d_.Index());
    ASSERT_TRUE(o_);
  }

  // A word, or a run of words, taken from a random place of a random record.
  std::vector<std::string> Sample(std::mt19937& rng, size_t n) {
    // Retries until it draws a record long enough for n words whose run neither starts nor ends
    // with a stop word.
    for (;;) {
      const Doc& d = docs_[std::uniform_int_distribution<size_t>(0, docs_.size() - 1)(rng)];
      if (d.words.size() < n) continue;
      size_t p = std::uniform_int_distribution<size_t>(0, d.words.size() - n)(rng);
      std::vector<std::string> out(d.words.begin() + static_cast<long>(p), d.words.begin() + static_cast<long>(p + n));
      if (kStop.count(out.front()) || kStop.count(out.back())) continue;
      return out;
    }
  }
  std::string Word(std::mt19937& rng) { return Sample(rng, 1)[0]; }

  ScratchDir d_;
  std::vector<Doc> docs_;
  std::vector<std::string> vocab_;
  ObjectPtr o_;
};

std::string Join(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

TEST_F(SearchOracle, EveryKindOfQueryMatchesABruteForceScan) {
  Oracle oracle(docs_);
  std::mt19937 rng(7);
  int checked = 0;
  for (int round = 0; round < 40; ++round) {
    std::string a = Word(rng), b = Word(rng);
    // "a & ^a" keeps the records of a (without hits): the AND of a list with
    // a negated one removes positions, not records.
    while (b == a) b = Word(rng);
    std::vector<std::string> phrase2 = Sample(rng, 2), phrase3 = Sample(rng, 3), phrase4 = Sample(rng, 4);
    int within = std::uniform_int_distribution<int>(1, 6)(rng);
    // Every word has at least two letters, so both two-letter slices are valid.
    std::string stem = a.substr(0, 2);
    std::string tail = b.substr(b.size() - 2);
    // Twelve queries per round, one per kind; over 40 rounds that is the 480 checked at the end.
    const std::vector<std::pair<std::string, Answer>> cases = {
        {a, oracle.Word(a)},
        {Join(phrase2), oracle.Phrase(phrase2)},
        {Join(phrase3), oracle.Phrase(phrase3)},
        {Join(phrase4), oracle.Phrase(phrase4)},
        {stem + "*", oracle.Prefix(stem)},
        {"*" + tail, oracle.Suffix(tail)},
        {a + " & " + b, Oracle::And(oracle.Word(a), oracle.Word(b))},
        {a + " | " + b, Oracle::Or(oracle.Word(a), oracle.Word(b))},
        {"^" + a, oracle.Not(oracle.Word(a))},
        {a + " & ^" + b, Oracle::AndNot(oracle.Word(a), oracle.Word(b))},
        {a + " ," + std::to_string(within) + ", " + b, Oracle::Near(oracle.Word(a), oracle.Word(b), within)},
        {"(" + Join(phrase2) + ") | " + stem + "*", Oracle::Or(oracle.Phrase(phrase2), oracle.Prefix(stem))},
    };
    for (const auto& [query, expected] : cases) {
      EXPECT_EQ(expected, Ask(o_.get(), query)) << query;
      ++checked;
    }
  }
  EXPECT_EQ(480, checked);
}

TEST_F(SearchOracle, SteppedSearchesGiveTheWholeSearchInParts) {
  std::mt19937 rng(11);
  for (int round = 0; round < 10; ++round) {
    std::string q = Word(rng) + " | " + Word(rng);
    Answer whole = Ask(o_.get(), q);
    int32_t count = 37, found = 0, hits = 0;
    ASSERT_EQ(1, o_->SearchFirst(q.c_str(), &count, &found, &hits));
    uint32_t more = 0;
    // SearchNext overwrites more. Each step asks for 41 again, and stepping stops once the
    // returned value reaches the 300 records put.
    do {
      more = 41;
      ASSERT_EQ(1, o_->SearchNext(q.c_str(), &more, &found, &hits));
    } while (more < docs_.size());
    Answer stepped;
    // found is the count after the last step, and the results are read exactly as Ask reads a
    // whole search.
    for (int32_t i = 0; i < found; ++i) {
      const char* name = nullptr;
      uint16_t length = 0;
      int32_t stamp = 0, n = 0;
      const Hit* h = nullptr;
      o_->GetResult(static_cast<uint32_t>(i), &name, &length, &stamp);
      o_->GetResultHits(static_cast<uint32_t>(i), &h, &n);
      HitList& list = stepped[std::string(name, length)];
      for (int32_t k = 0; k < n; ++k) list.emplace_back(h[k].position, h[k].span);
    }
    EXPECT_EQ(whole, stepped) << q;
  }
}

}  // namespace
}  // namespace varnix_test
