#include "text_parser.h"

#include "date_pattern.h"
#include "line_breaks.h"

namespace parsers {

TextParser::TextParser(const unsigned char* table, int maxWordLength, int minWordLength, bool skipDates)
    : maxWordLength_(maxWordLength), minWordLength_(minWordLength), skipDates_(skipDates) {
  table_.Set(table);
  UpdateFlags();
}

void TextParser::SetCharTable(const unsigned char* table) {
  table_.Set(table);
  UpdateFlags();
}

void TextParser::UpdateFlags() {
  wordFlags_ = ByteClass::FromTable(table_.Data(), {});
  separatorStops_ = ByteClass::FromTable(table_.Data(), {'\r', '\n'});
  scanner_.Invalidate();
}

void TextParser::SetMaxWordLength(int length) { maxWordLength_ = ClampMaxWordLength(length); }

void TextParser::SetMinWordLength(int length) { minWordLength_ = length == 0 ? 1 : length; }

int TextParser::Open(const char* source, int length, ParserWord* word) {
  document_.ReleaseMapped();
  if (source) {
    if (length > 0) {
      document_.BindBuffer(source, length);
    } else if (document_.MapFile(source) != 0) {
      return 0;
    }
  }
  // With a null source a caller's buffer that is still bound is read again.
  if (!document_.HasData()) return 0;
  if (word) {
    boundWord_ = word;
    word->text = scratch_;
    word->number = -1;
    word->pathLength = 0;
    word->flags = 0;
  }
  scanner_.Reset(document_.Data(), document_.Size());
  position_ = -1;
  loneBreaks_ = 0;
  wordCount_ = 0;
  lastWordStart_ = 0;
  return 1;
}

int TextParser::CompareFileTime(const int64_t* fileTime) {
  return fileTime ? document_.CompareLastWrite(*fileTime) : 0;
}

void TextParser::Fill(ParserWord* word, int32_t start, int32_t length, int32_t loneBreaks) {
  word->text = reinterpret_cast<const char*>(document_.Data() + start);
  word->number = wordCount_++;
  word->offset = start;
  word->crlfOffset = start + loneBreaks;
  word->length = static_cast<uint8_t>(length);
}

int TextParser::NextWord(ParserWord* word) noexcept {
  // The record filled is the caller's; without one, the record bound at Open.
  if (!word) word = boundWord_;
  if (!word || !document_.HasData()) return 0;
  const unsigned char* data = document_.Data();
  const int32_t size = document_.Size();
  // Kept in locals and stored once: as far as the compiler knows the record
  // could overlap the members, which it would reload after every store.
  int32_t p = position_;
  int32_t loneBreaks = loneBreaks_;
  for (;;) {
    // The byte that ended the previous word: a line break, or the "/" of a
    // date that directly follows that word.
    if (p >= 0 && p < size) {
      const unsigned char ended = data[p];
      if (IsLineBreakByte(ended)) {
        StepLineBreak(data, size, &p, &loneBreaks);
      } else if (ended == '/' && skipDates_ && lastWordStart_ <= p - 2 && IsDateAt(data, size, p)) {
        loneBreaks_ = loneBreaks;
        position_ = p + kDateTailLength;
        Fill(word, p - 2, kDateLength, loneBreaks);
        return 1;
      }
    }
    // Separators up to the next word character; CR and LF among them count.
    int32_t q = p + 1;
    for (;;) {
      q = scanner_.NextStop(q);
      if (q >= size || scanner_.IsWordAt(q)) break;
      StepLineBreak(data, size, &q, &loneBreaks);
      ++q;
    }
    if (q >= size) {
      position_ = size;
      loneBreaks_ = loneBreaks;
      document_.ReleaseMapped();
      return 0;
    }
    const int32_t start = q;
    lastWordStart_ = start;
    p = scanner_.RunEnd(start + 1);
    const int32_t length = p - start;
    if (length >= minWordLength_ && length <= maxWordLength_) {
      position_ = p;
      loneBreaks_ = loneBreaks;
      Fill(word, start, length, loneBreaks);
      return 1;
    }
  }
}

}  // namespace parsers
