#include "excerpts.h"

#include <algorithm>
#include <cstring>

#include "Parser.h"
#include "document_types.h"
#include "platform/file.h"
#include "platform/file_info.h"

namespace vx {

namespace {

constexpr int kContextWords = 8;
constexpr uint64_t kLargestDocument = 1u << 30;

std::string Clean(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\n' || c == '\r' || c == '\t' || c < 0x20) c = ' ';
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out.push_back(static_cast<char>(c));
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  return s;
}

std::vector<std::string> HtmlExcerpts(Parser* parser, const std::vector<char>& doc, const Hit* hits, int count,
                                      int most) {
  std::vector<std::string> out;
  ParserWord word{};
  if (!parser->Open(doc.data(), static_cast<int>(doc.size()), &word)) return out;
  std::vector<int32_t> pairs;
  for (int i = 0; i < count; ++i) {
    pairs.push_back(hits[i].position);
    pairs.push_back(hits[i].span);
  }
  for (int i = 0; i < count && static_cast<int>(out.size()) < most; ++i) {
    const char* text = nullptr;
    if (!parser->GetExcerpt(pairs.data() + 2 * i, count - i, &text) || !text) continue;
    std::string e = Replace(Replace(Replace(text, "<b><u>", "["), "</u></b>", "]"), "&#60", "<");
    e = Replace(e, "[]", "");
    out.push_back(Clean(e));
  }
  parser->Close();
  return out;
}

std::vector<std::string> WordExcerpts(Parser* parser, const std::vector<char>& doc, const Hit* hits, int count,
                                      int most) {
  std::vector<std::string> out;
  ParserWord word{};
  if (!parser->Open(doc.data(), static_cast<int>(doc.size()), &word)) return out;
  // Words by number: where each begins and ends in the document.
  struct Span {
    int32_t number;
    int32_t begin;
    int32_t end;
  };
  std::vector<Span> words;
  int64_t lastWanted = 0;
  for (int i = 0; i < count && i < most * 4; ++i) {
    lastWanted = std::max<int64_t>(lastWanted, static_cast<int64_t>(hits[i].position) + hits[i].span + kContextWords);
  }
  while (parser->NextWord(&word) && word.number <= lastWanted) {
    words.push_back(Span{word.number, word.offset, word.offset + word.length});
  }
  parser->Close();
  auto at = [&](int64_t number) {
    return std::lower_bound(words.begin(), words.end(), number,
                            [](const Span& s, int64_t n) { return s.number < n; });
  };
  int64_t shownUpTo = -1;
  for (int i = 0; i < count && static_cast<int>(out.size()) < most; ++i) {
    const Hit& h = hits[i];
    if (h.position <= shownUpTo) continue;
    auto first = at(std::max<int64_t>(0, h.position - kContextWords));
    auto last = at(static_cast<int64_t>(h.position) + h.span + kContextWords);
    if (first == words.end()) break;
    if (last == words.end() || last == first) last = words.end();
    int32_t end = (last == words.end() ? words.back() : *last).end;
    // Hit words (of this and later hits in the window) are bracketed.
    std::string text;
    int32_t cursor = first->begin;
    for (auto w = first; w != words.end() && w->begin < end; ++w) {
      bool hit = false;
      for (int k = i; k < count && hits[k].position <= w->number; ++k) {
        if (w->number < hits[k].position + hits[k].span) hit = true;
      }
      // A date overlaps the word of its day: only what lies beyond is added.
      int32_t begin = std::max(w->begin, cursor);
      if (w->end <= begin) continue;
      text.append(doc.data() + cursor, static_cast<size_t>(begin - cursor));
      std::string piece(doc.data() + begin, static_cast<size_t>(w->end - begin));
      text += hit && begin == w->begin ? "[" + piece + "]" : piece;
      cursor = w->end;
      shownUpTo = w->number;
    }
    out.push_back(Replace(Clean(text), "] [", " "));
  }
  return out;
}

}  // namespace

std::vector<std::string> Excerpts(const std::string& path, const unsigned char* table, int maxWordLength,
                                  int minWordLength, const Hit* hits, int count, int most) {
  if (count <= 0 || !hits) return {};
  platform::File file;
  platform::FileInfo info;
  if (!platform::File::OpenForReading(path, &file).ok() || !file.Info(&info).ok() || info.sizeBytes == 0 ||
      info.sizeBytes > kLargestDocument) {
    return {};
  }
  std::vector<char> doc(info.sizeBytes);
  size_t got = 0;
  if (!file.ReadFully(doc.data(), doc.size(), &got).ok() || got != doc.size()) return {};
  DocumentType type = TypeOfFile(path);
  std::vector<std::string> out;
  if (type == DocumentType::kHtml) {
    Parser* p = CreateHtmlParserEx(table, maxWordLength, minWordLength, 1);
    if (p) out = HtmlExcerpts(p, doc, hits, count, most);
    DestroyHtmlParser(p);
  } else if (type == DocumentType::kXml) {
    Parser* p = CreateXmlParserEx(table, maxWordLength, minWordLength, 1);
    if (p) out = WordExcerpts(p, doc, hits, count, most);
    DestroyXmlParser(p);
  } else {
    Parser* p = CreateTextParserEx(table, maxWordLength, minWordLength, 1);
    if (p) out = WordExcerpts(p, doc, hits, count, most);
    DestroyTextParser(p);
  }
  return out;
}

}  // namespace vx
