// TextParser: cuts any document into runs of word characters without looking
// at markup. Words point into the unchanged document.
#pragma once

#include "Parser.h"
#include "byte_flags.h"
#include "char_table.h"
#include "document_source.h"
#include "word_limits.h"
#include "word_run_scanner.h"

namespace parsers {

class TextParser final {
 public:
  TextParser(const unsigned char* table, int maxWordLength, int minWordLength, bool skipDates);
  ~TextParser() = default;
  // The scanner points at this object's byte classes.
  TextParser(const TextParser&) = delete;
  TextParser& operator=(const TextParser&) = delete;

  void SetMaxWordLength(int length);
  void SetMinWordLength(int length);
  void SetCharTable(const unsigned char* table);
  const unsigned char* GetCharTable() { return table_.Data(); }
  int Open(const char* source, int length, ParserWord* word);
  void Close() { document_.ReleaseMapped(); }
  int64_t GetSize() { return document_.Size(); }
  int CompareFileTime(const int64_t* fileTime);
  int NextWord(ParserWord* word) noexcept;
  int GetExcerpt(const int32_t*, int, const char**) { return 0; }
  const char* GetTitle() { return nullptr; }
  int GetMetaText(const char**) { return 0; }

 private:
  void Fill(ParserWord* word, int32_t start, int32_t length, int32_t loneBreaks);

  void UpdateFlags();

  CharTable table_;
  ByteClass wordFlags_{};      // word characters
  ByteClass separatorStops_{};  // word characters, CR and LF: where a run of separators needs a look
  WordRunScanner scanner_{&wordFlags_, &separatorStops_};
  int maxWordLength_;
  int minWordLength_;
  bool skipDates_;
  DocumentSource document_;
  // The last byte examined: -1 after Open, else the byte that ended the
  // previous word (or the document's size).
  int32_t position_ = -1;
  int32_t loneBreaks_ = 0;
  // Where the last word (handed out or skipped) began: a date's day must lie
  // inside it, so dates never go back before the word they follow.
  int32_t lastWordStart_ = 0;
  int32_t wordCount_ = 0;
  ParserWord* boundWord_ = nullptr;
  // What `text` of a freshly bound record points at; nothing writes it.
  char scratch_[4] = {};
};

}  // namespace parsers
