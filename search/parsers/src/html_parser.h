// HtmlParser: turns an HTML document into words. Word characters are stored
// as their table values, so the table folds case; tags steer what counts as
// text (head, script, title, block structure), and the parser can cut an
// excerpt around hit words and collect the text of meta tags.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "Parser.h"
#include "byte_flags.h"
#include "char_table.h"
#include "document_source.h"
#include "html_tag_table.h"
#include "word_limits.h"

namespace parsers {

class HtmlParser final {
 public:
  HtmlParser(const unsigned char* table, int maxWordLength, int minWordLength);
  ~HtmlParser() = default;

  void SetMaxWordLength(int length) { maxWordLength_ = length; }
  void SetMinWordLength(int length) { minWordLength_ = length; }
  void SetCharTable(const unsigned char* table);
  const unsigned char* GetCharTable() { return table_.Data(); }
  int Open(const char* source, int length, ParserWord* word);
  void Close();
  int64_t GetSize() { return document_.Size(); }
  int CompareFileTime(const int64_t* fileTime);
  int NextWord(ParserWord* word) noexcept;
  int GetExcerpt(const int32_t* hits, int hitCount, const char** text);
  const char* GetTitle();
  int GetMetaText(const char** text);

 private:
  static constexpr int kWordBufferChars = 255;
  static constexpr int kTitleChars = 255;
  static constexpr int kExcerptChars = 512;
  static constexpr int kTagTextChars = 255;
  static constexpr int kLongestTagName = 11;  // "/blockquote"
  static constexpr int kListLevels = 16;
  static constexpr int kExcerptHalfWindow = 24;

  enum class ScanState { kText, kTitle, kAtEnd };
  struct ListLevel {
    TagClass kind = TagClass::kListOpen;
    int items = 0;
  };

  // --- reading (html_parser.cc)
  // The next character: CR LF as one LF, NUL as a space, 0 at the end.
  int ReadChar();
  void ReachEnd();
  // Resets position, counters, lists and flags to the document's start.
  void Rewind();
  // Finds the next accepted word; `count` says whether it is numbered and
  // counted. False at the end of the document.
  bool Scan(ParserWord* word, bool count);
  // Ends the word in progress; true when it is accepted.
  bool EndWord();
  void Emit(ParserWord* word, bool count);
  void ReadEntity();
  // Reads a tag after its "<" and applies its effect; true when it ends the
  // word in progress.
  bool ReadTag();
  bool ApplyTag(const TagEntry& entry, std::string_view rawText);
  void PushList(TagClass kind);

  // --- excerpt and meta text (html_excerpt.cc)
  void ClearExcerpt();
  void AppendChar(char c);
  void AppendString(std::string_view text);
  bool ExcerptCollecting() const;
  // A character of text read while an excerpt may be collected; white space
  // collapses and is only written before the next visible character.
  void ExcerptText(int c);
  // A word character; `first` marks where a hit word's marking would go.
  void ExcerptWordChar(int c, bool first);
  // Marks the word just accepted when it is the current hit.
  void MarkHitWord();
  // A sentence end or block boundary: the excerpt may restart or end here.
  void ExcerptBreak(bool sentenceEnd);
  bool HasCurrentHit() const { return hitIndex_ < hitCount_; }
  int32_t CurrentHit() const { return hits_[2 * hitIndex_]; }
  void NextHit();

  void UpdateFlags();
  // Takes a run of plain word characters, or of plain separators, in one go
  // (both leave the position at a byte that needs the full treatment).
  void TakeWordRun();
  void SkipSeparatorRun();

  CharTable table_;
  // Word characters that the reader delivers unchanged and that start no
  // markup: not "<", "&", CR, LF, NUL or tab.
  ByteClass plainWord_{};
  // The bytes that end a run of plain separators: word characters and those
  // six.
  ByteClass separatorStops_{};
  // Inside a script only "<" and line breaks matter.
  ByteClass scriptStops_{};
  // Inside a tag, after its name: ">" and line breaks.
  ByteClass tagStops_{};
  int maxWordLength_;
  int minWordLength_;
  DocumentSource document_;
  const unsigned char* data_ = nullptr;
  int32_t size_ = 0;
  bool tagsDisabled_ = false;

  int32_t position_ = 0;
  int32_t crlfOffset_ = 0;
  ScanState state_ = ScanState::kAtEnd;
  int32_t wordCount_ = 0;
  std::array<char, kWordBufferChars + 1> word_{};
  int wordLength_ = 0;
  int32_t wordOffset_ = 0;
  int32_t wordCrlfOffset_ = 0;
  bool inWord_ = false;
  bool inBody_ = true;
  bool inHead_ = false;
  bool inScript_ = false;
  bool blockStart_ = true;
  int preformattedDepth_ = 0;
  std::array<ListLevel, kListLevels> lists_{};
  int listLevel_ = 0;

  std::array<char, kTitleChars + 1> title_{};
  int titleLength_ = 0;

  std::array<char, kExcerptChars + 1> excerpt_{};
  int excerptLength_ = 0;
  bool excerptOverflow_ = false;
  bool metaCollection_ = false;
  bool excerptActive_ = false;
  bool excerptEnded_ = false;
  int32_t excerptFirst_ = 0;
  int32_t excerptLast_ = 0;
  int32_t excerptEnd_ = 0;  // word counter where the previous excerpt stopped
  const int32_t* hits_ = nullptr;
  int hitCount_ = 0;
  int hitIndex_ = 0;
  bool hitEmitted_ = false;
  bool hitOpen_ = false;
  bool pendingSpace_ = false;  // white space read, written before the next visible character
  int wordExcerptStart_ = 0;  // where the word in progress begins in the excerpt
};

}  // namespace parsers
