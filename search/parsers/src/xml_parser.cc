#include "xml_parser.h"

#include <string_view>

#include "date_pattern.h"
#include "line_breaks.h"

namespace parsers {

namespace {

constexpr uint8_t kMaxRecordLength = 255;  // ParserWord.length is one byte

bool EndsName(unsigned char b) { return b <= ' ' || b == '>'; }

// What needs a look inside a tag: its end, an internal subset, line breaks.
const ByteClass kTagStops = ByteClass::Of({'>', '[', '\r', '\n'});

}  // namespace

XmlParser::XmlParser(const unsigned char* table, int maxWordLength, int minWordLength, bool skipDates)
    : maxWordLength_(maxWordLength), minWordLength_(minWordLength), skipDates_(skipDates) {
  table_.Set(table);
  UpdateFlags();
}

void XmlParser::SetCharTable(const unsigned char* table) {
  table_.Set(table);
  UpdateFlags();
}

void XmlParser::UpdateFlags() {
  wordFlags_ = ByteClass::FromTable(table_.Data(), {});
  textStops_ = ByteClass::FromTable(table_.Data(), {'\r', '\n', '<', '/'});
  cdataStops_ = ByteClass::FromTable(table_.Data(), {'\r', '\n', ']', '/'});
}

int XmlParser::Open(const char* source, int length, ParserWord* word) {
  // A file name must not be empty; a buffer only needs its bytes.
  if (!source || !word || (length <= 0 && source[0] == '\0')) return 0;
  document_.Forget();
  if (length > 0) {
    document_.BindBuffer(source, length);
  } else if (document_.MapFile(source) != 0) {
    return 0;
  }
  if (!path_.Allocate()) {
    document_.Forget();
    return 0;
  }
  path_.Reset();
  // A record that already holds a path ("/a/b") gives the context of a
  // fragment.
  if (word->length != 0 && word->text && word->text[0] == '/') {
    if (!path_.Seed(std::string_view(word->text, word->length))) path_.Reset();
  }
  word->pathLength = 0;
  word->flags = 0;
  wordCount_ = 0;
  next_ = 0;
  loneBreaks_ = 0;
  state_ = State::kText;
  inCdata_ = false;
  newElement_ = false;
  return 1;
}

int XmlParser::CompareFileTime(const int64_t* fileTime) {
  return fileTime ? document_.CompareLastWrite(*fileTime) : 0;
}

int XmlParser::GetExcerpt(const int32_t*, int, const char** text) {
  if (text) *text = "";
  return 1;
}

int XmlParser::GetMetaText(const char** text) {
  if (text) *text = "";
  return 1;
}

void XmlParser::CountBreak(int32_t* pos) const {
  if (IsLineBreakByte(document_.Data()[*pos])) StepLineBreak(document_.Data(), document_.Size(), pos, &loneBreaks_);
}

XmlParser::Step XmlParser::EndScan() {
  state_ = State::kAtEnd;
  document_.ReleaseMapped();
  return Step::kEnd;
}

int XmlParser::NextWord(ParserWord* word) noexcept {
  if (!word) return 0;
  for (;;) {
    int32_t start = 0;
    int32_t length = 0;
    const Step step = ScanWord(&start, &length);
    if (step == Step::kStopped) {
      word->number = -2;
      return 0;
    }
    if (step == Step::kEnd) return 0;
    if (length < minWordLength_ || length > maxWordLength_ || length > kMaxRecordLength) continue;
    word->text = reinterpret_cast<const char*>(document_.Data() + start);
    word->number = wordCount_++;
    word->offset = start;
    word->crlfOffset = start + loneBreaks_;
    word->length = static_cast<uint8_t>(length);
    if (newElement_) {
      // At depth 0 the record keeps the length it had.
      if (path_.Depth() > 0) word->pathLength = path_.Length();
      newElement_ = false;
    } else {
      word->pathLength = 0;
    }
    return 1;
  }
}

XmlParser::Step XmlParser::ScanWord(int32_t* start, int32_t* length) {
  if (state_ == State::kStopped) return Step::kStopped;
  if (state_ == State::kAtEnd || !document_.HasData()) return Step::kEnd;
  const unsigned char* data = document_.Data();
  const int32_t size = document_.Size();
  // The position lives in a local while scanning text and goes back to
  // next_ whenever the scan leaves this loop.
  int32_t pos = next_;
  for (;;) {
    pos = (inCdata_ ? cdataStops_ : textStops_).FindIn(data, size, pos);
    if (pos >= size) {
      next_ = pos;
      return EndScan();
    }
    const unsigned char b = data[pos];
    if (inCdata_) {
      if (b == ']' && size - pos >= 3 && data[pos + 1] == ']' && data[pos + 2] == '>') {
        inCdata_ = false;
        pos += 3;
        continue;
      }
    } else if (b == '<') {
      next_ = pos;
      const Step step = ParseTag();
      if (step != Step::kWord) return step;
      pos = next_;
      continue;
    }
    if (table_[b] != 0) {
      const int32_t first = pos;
      // Markup ends a word even when the table calls its bytes word
      // characters; with the usual tables the run is just the flagged bytes.
      if (table_[inCdata_ ? ']' : '<'] == 0) {
        pos = wordFlags_.FindOutside(data, size, pos + 1);
      } else {
        for (++pos; pos < size; ++pos) {
          const unsigned char c = data[pos];
          if (table_[c] == 0) break;
          if (!inCdata_ && c == '<') break;
          if (inCdata_ && c == ']' && size - pos >= 3 && data[pos + 1] == ']' && data[pos + 2] == '>') break;
        }
      }
      next_ = pos;
      *start = first;
      *length = pos - first;
      return Step::kWord;
    }
    if (IsLineBreakByte(b)) {
      int32_t lone = loneBreaks_;
      StepLineBreak(data, size, &pos, &lone);
      loneBreaks_ = lone;
    } else if (b == '/' && skipDates_ && IsDateAt(data, size, pos)) {
      pos += kDateTailLength;
      continue;
    }
    ++pos;
  }
}

// REQUIRES: next_ is at a "<" outside CDATA. Returns kWord when the scan goes
// on (next_ after the tag), else kEnd or kStopped.
XmlParser::Step XmlParser::ParseTag() {
  const unsigned char* data = document_.Data();
  const int32_t size = document_.Size();
  const int32_t open = next_;
  const int32_t first = open + 1;  // first byte after "<"
  if (first >= size) return EndScan();

  if (data[first] == '!' && size - first > 1 && data[first + 1] == '[') {
    // "<![": up to "[" (a CDATA section) or ">" (malformed).
    for (int32_t j = first + 2; j < size; ++j) {
      if (data[j] == '[') {
        inCdata_ = true;
        next_ = j + 1;
        return Step::kWord;
      }
      if (data[j] == '>') {
        state_ = State::kStopped;
        return Step::kStopped;
      }
      CountBreak(&j);
    }
    return EndScan();
  }
  if (size - first > 1 && data[first + 1] == '[') {
    state_ = State::kStopped;
    return Step::kStopped;
  }
  if (data[first] == '!' && size - first > 2 && data[first + 1] == '-' && data[first + 2] == '-') {
    // A comment runs to "-->", whatever ">" it holds.
    for (int32_t j = first + 3; j < size; ++j) {
      if (data[j] == '>' && data[j - 1] == '-' && data[j - 2] == '-' && j - 2 > first + 2) {
        next_ = j + 1;
        return Step::kWord;
      }
      CountBreak(&j);
    }
    return EndScan();
  }

  const bool declaration = data[first] == '!';
  int32_t close = first;
  for (;; ++close) {
    close = kTagStops.FindIn(data, size, close);
    if (close >= size || data[close] == '>') break;
    if (declaration && data[close] == '[') {
      // An internal subset runs to the next "]".
      for (++close; close < size && data[close] != ']'; ++close) CountBreak(&close);
      if (close >= size) break;
      continue;
    }
    CountBreak(&close);
  }
  if (close >= size) return EndScan();
  next_ = close + 1;
  if (declaration || data[first] == '?' || data[close - 1] == '/') return Step::kWord;

  const bool endTag = data[first] == '/';
  const int32_t nameStart = endTag ? first + 1 : first;
  int32_t nameEnd = nameStart;
  while (nameEnd < close && !EndsName(data[nameEnd])) ++nameEnd;
  const std::string_view name(reinterpret_cast<const char*>(data + nameStart),
                              static_cast<size_t>(nameEnd - nameStart));
  if (endTag) {
    switch (path_.Pop(name)) {
      case ElementPath::PopResult::kPopped:
        break;
      case ElementPath::PopResult::kMismatch:
        return EndScan();
      case ElementPath::PopResult::kLongerThanPath:
        state_ = State::kStopped;
        return Step::kStopped;
    }
  } else if (!path_.Push(name)) {
    return EndScan();
  }
  newElement_ = true;
  return Step::kWord;
}

}  // namespace parsers
