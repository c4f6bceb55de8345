// Every HTML file under /usr/share/doc through all three parsers, checking
// each word against the document: its bytes, mapped through the table, are
// the word; numbers run from 0 without gaps; offsets grow; crlfOffset counts
// each line break as two bytes. Skips when the folder is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/file_info.h"
#include "html_corpus.h"
#include "test_support.h"

namespace parsers_test {
namespace {


// Extra bytes that crlfOffset adds before `end`. HTML: every CR or LF not in
// a CR LF pair is a break of its own. Text and XML: CR LF and LF CR are
// pairs, and a lone break that is the document's last byte does not count.
class BreakCounter {
 public:
  BreakCounter(const std::string& doc, bool html) : doc_(doc), html_(html) {}
  int ExtraBefore(int end) {
    while (next_ < end) {
      const char c = doc_[static_cast<size_t>(next_)];
      const bool hasNext = next_ + 1 < static_cast<int>(doc_.size());
      const char after = hasNext ? doc_[static_cast<size_t>(next_ + 1)] : '\0';
      if (c == '\r' || c == '\n') {
        const bool pair = html_ ? (c == '\r' && after == '\n') : (hasNext && after == (c == '\r' ? '\n' : '\r'));
        if (pair) {
          next_ += 2;
          continue;
        }
        if (html_ || hasNext) ++extra_;
      }
      ++next_;
    }
    return extra_;
  }

 private:
  const std::string& doc_;
  bool html_;
  int next_ = 0;
  int extra_ = 0;
};

// HTML words may run across inline tags, comments and a title: skip them.
bool HtmlWordMatches(const std::string& doc, const Table& table, const ParserWord& w) {
  size_t i = static_cast<size_t>(w.offset);
  int k = 0;
  while (k < w.length && i < doc.size()) {
    const unsigned char b = static_cast<unsigned char>(doc[i]);
    if (b == '<') {
      if (doc.compare(i, 3, "<!-") == 0) {
        size_t j = i + 3;
        while (j < doc.size() && !(doc[j] == '>' && doc[j - 1] == '-')) ++j;
        i = j + 1;
      } else {
        const size_t close = doc.find('>', i);
        if (close == std::string::npos) return false;
        std::string name = doc.substr(i + 1, std::min<size_t>(close - i - 1, 5));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        i = close + 1;
        if (name == "title") i = doc.find('<', i);  // a title inside a word
      }
      continue;
    }
    if (table[b] != static_cast<unsigned char>(w.text[k])) return false;
    ++k;
    ++i;
  }
  return k == w.length;
}

bool PlainWordMatches(const std::string& doc, const Table& table, const ParserWord& w) {
  const size_t start = static_cast<size_t>(w.offset);
  if (start + w.length > doc.size()) return false;
  if (std::memcmp(w.text, doc.data() + start, w.length) != 0) return false;
  for (size_t i = start; i < start + w.length; ++i) {
    if (table[static_cast<unsigned char>(doc[i])] == 0) return false;
  }
  // Whole runs: separators (or the document's edges) on both sides.
  const bool before = start == 0 || table[static_cast<unsigned char>(doc[start - 1])] == 0 || doc[start - 1] == '>';
  const size_t end = start + w.length;
  const bool after = end == doc.size() || table[static_cast<unsigned char>(doc[end])] == 0 || doc[end] == '<';
  return before && after;
}

TEST(RealCorpus, InvariantsOnEveryWordOfEveryHtmlFile) {
  platform::FileInfo rootInfo;
  if (!platform::GetFileInfo(kCorpusRoot, &rootInfo).ok()) GTEST_SKIP() << kCorpusRoot << " is absent";
  const std::vector<std::string> files = HtmlFilesUnder(kCorpusRoot);
  if (files.empty()) GTEST_SKIP() << "no HTML files under " << kCorpusRoot;

  const Table table = CorpusTable();
  long long words[3] = {0, 0, 0};
  for (const std::string& path : files) {
    const std::string doc = ReadWhole(path);
    if (doc.empty()) continue;
    for (Kind kind : {Kind::kHtml, Kind::kText, Kind::kXml}) {
      SCOPED_TRACE(path + (kind == Kind::kHtml ? " html" : kind == Kind::kText ? " text" : " xml"));
      auto p = Make(kind, table);
      ParserWord w{};
      ASSERT_NE(p->Open(path.c_str(), 0, &w), 0);
      BreakCounter breaks(doc, kind == Kind::kHtml);
      int expectedNumber = 0;
      int lastOffset = -1;
      while (p->NextWord(&w) == 1) {
        ASSERT_EQ(w.number, expectedNumber) << "numbers run without gaps";
        ASSERT_GT(w.offset, lastOffset) << "offsets grow";
        ASSERT_LT(w.offset, static_cast<int>(doc.size()));
        ASSERT_GT(w.length, 0);
        const bool matches = kind == Kind::kHtml ? HtmlWordMatches(doc, table, w) : PlainWordMatches(doc, table, w);
        ASSERT_TRUE(matches) << "word " << w.number << " at " << w.offset << ": "
                             << std::string(w.text, w.length);
        ASSERT_EQ(w.crlfOffset, w.offset + breaks.ExtraBefore(w.offset)) << "word " << w.number;
        ++expectedNumber;
        lastOffset = w.offset;
      }
      words[static_cast<int>(kind)] += expectedNumber;
    }
  }
  std::printf("corpus: %zu files; words html %lld, text %lld, xml %lld\n", files.size(), words[0], words[1],
              words[2]);
  EXPECT_GT(words[0], 0);
}

}  // namespace
}  // namespace parsers_test
