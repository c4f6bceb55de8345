// XmlParser: cuts the text content of an XML document into words, passes
// over tags, comments, declarations and processing instructions, reads
// CDATA sections as text and keeps the path of open elements.
#pragma once

#include "Parser.h"
#include "byte_flags.h"
#include "char_table.h"
#include "document_source.h"
#include "element_path.h"
#include "word_limits.h"

namespace parsers {

class XmlParser final {
 public:
  XmlParser(const unsigned char* table, int maxWordLength, int minWordLength, bool skipDates);
  ~XmlParser() = default;

  void SetMaxWordLength(int length) { maxWordLength_ = length; }
  void SetMinWordLength(int length) { minWordLength_ = length; }
  void SetCharTable(const unsigned char* table);
  const unsigned char* GetCharTable() { return table_.Data(); }
  int Open(const char* source, int length, ParserWord* word);
  void Close() { document_.Forget(); }
  int64_t GetSize() { return document_.Size(); }
  int CompareFileTime(const int64_t* fileTime);
  int NextWord(ParserWord* word) noexcept;
  int GetExcerpt(const int32_t*, int, const char** text);
  // The element path; not terminated, its length is the pathLength of the
  // last record that carried one.
  const char* GetTitle() { return path_.IsAllocated() ? path_.Data() : nullptr; }
  int GetMetaText(const char** text);

 private:
  enum class State { kText, kAtEnd, kStopped };
  // Why a scan step gave no word.
  enum class Step { kWord, kEnd, kStopped };

  Step ScanWord(int32_t* start, int32_t* length);
  Step ParseTag();
  Step EndScan();
  // Steps over the line break at *pos when there is one.
  void CountBreak(int32_t* pos) const;

  void UpdateFlags();

  CharTable table_;
  ByteClass wordFlags_{};
  // Where a run of separators needs a look: word characters, line breaks,
  // "<" and "/" (dates); inside CDATA "]" instead of "<".
  ByteClass textStops_{};
  ByteClass cdataStops_{};
  int maxWordLength_;
  int minWordLength_;
  bool skipDates_;
  DocumentSource document_;
  ElementPath path_;
  State state_ = State::kAtEnd;
  int32_t next_ = 0;  // the next byte to read
  mutable int32_t loneBreaks_ = 0;
  int32_t wordCount_ = 0;
  bool inCdata_ = false;
  bool newElement_ = false;
};

}  // namespace parsers
