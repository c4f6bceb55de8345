// The parsers' one boundary: the nine creation and destruction exports and
// the slot adapter through which every Parser operation reaches a parser.
// Nothing thrown inside crosses it: a failed creation gives a null object,
// a failed operation its slot's failure value (0, null or nothing).
#include <new>

#include "Parser.h"
#include "html_parser.h"
#include "suite_export.h"
#include "text_parser.h"
#include "xml_parser.h"

using parsers::ClampMaxWordLength;
using parsers::ClampMinWordLength;
using parsers::kDefaultMaxWordLength;
using parsers::kDefaultMinWordLength;

namespace {

// Runs `body`; anything thrown gives `failure`. A body that cannot throw
// (NextWord) costs nothing here: the compiler drops the handler.
template <typename Result, typename Body>
Result Guarded(Result failure, Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

template <typename Body>
void Guarded(Body body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

// The Parser slots of one parser kind, each guarded.
template <typename Core>
class Slots final : public Parser {
 public:
  template <typename... Args>
  explicit Slots(Args... args) : core_(args...) {}

  void SetMaxWordLength(int length) override { Guarded([&] { core_.SetMaxWordLength(length); }); }
  void SetMinWordLength(int length) override { Guarded([&] { core_.SetMinWordLength(length); }); }
  void SetCharTable(const unsigned char* table) override { Guarded([&] { core_.SetCharTable(table); }); }
  const unsigned char* GetCharTable() override {
    return Guarded<const unsigned char*>(nullptr, [&] { return core_.GetCharTable(); });
  }
  int Open(const char* source, int length, ParserWord* word) override {
    return Guarded(0, [&] { return core_.Open(source, length, word); });
  }
  void Close() override { Guarded([&] { core_.Close(); }); }
  int64_t GetSize() override { return Guarded<int64_t>(0, [&] { return core_.GetSize(); }); }
  int CompareFileTime(const int64_t* fileTime) override {
    return Guarded(0, [&] { return core_.CompareFileTime(fileTime); });
  }
  int NextWord(ParserWord* word) override { return Guarded(0, [&] { return core_.NextWord(word); }); }
  int GetExcerpt(const int32_t* hits, int hitCount, const char** text) override {
    return Guarded(0, [&] { return core_.GetExcerpt(hits, hitCount, text); });
  }
  const char* GetTitle() override { return Guarded<const char*>(nullptr, [&] { return core_.GetTitle(); }); }
  int GetMetaText(const char** text) override { return Guarded(0, [&] { return core_.GetMetaText(text); }); }

 private:
  Core core_;
};

using HtmlSlots = Slots<parsers::HtmlParser>;
using TextSlots = Slots<parsers::TextParser>;
using XmlSlots = Slots<parsers::XmlParser>;

template <typename T, typename... Args>
Parser* Make(Args... args) noexcept {
  return Guarded<Parser*>(nullptr, [&] { return new (std::nothrow) T(args...); });
}

}  // namespace

extern "C" {

SUITE_EXPORT Parser* CreateHtmlParser(const unsigned char* table) {
  if (!table) return nullptr;
  return Make<HtmlSlots>(table, kDefaultMaxWordLength, kDefaultMinWordLength);
}

SUITE_EXPORT Parser* CreateHtmlParserEx(const unsigned char* table, int maxWordLength, int minWordLength,
                                        int32_t /*skipDates: HTML has no dates*/) {
  if (!table) return nullptr;
  return Make<HtmlSlots>(table, ClampMaxWordLength(maxWordLength), ClampMinWordLength(minWordLength));
}

SUITE_EXPORT void DestroyHtmlParser(Parser* parser) { delete static_cast<HtmlSlots*>(parser); }

SUITE_EXPORT Parser* CreateTextParser(const unsigned char* table) {
  return Make<TextSlots>(table, kDefaultMaxWordLength, kDefaultMinWordLength, false);
}

SUITE_EXPORT Parser* CreateTextParserEx(const unsigned char* table, int maxWordLength, int minWordLength,
                                        int32_t skipDates) {
  return Make<TextSlots>(table, ClampMaxWordLength(maxWordLength), ClampMinWordLength(minWordLength),
                         skipDates != 0);
}

SUITE_EXPORT void DestroyTextParser(Parser* parser) { delete static_cast<TextSlots*>(parser); }

SUITE_EXPORT Parser* CreateXmlParser(const unsigned char* table) {
  if (!table) return nullptr;
  return Make<XmlSlots>(table, kDefaultMaxWordLength, kDefaultMinWordLength, false);
}

SUITE_EXPORT Parser* CreateXmlParserEx(const unsigned char* table, int maxWordLength, int minWordLength,
                                       int32_t skipDates) {
  if (!table) return nullptr;
  return Make<XmlSlots>(table, ClampMaxWordLength(maxWordLength), ClampMinWordLength(minWordLength),
                        skipDates != 0);
}

SUITE_EXPORT void DestroyXmlParser(Parser* parser) { delete static_cast<XmlSlots*>(parser); }

}  // extern "C"
