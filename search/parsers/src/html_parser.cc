#include "html_parser.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace parsers {

namespace {

constexpr std::string_view kNoTitle = "NO TITLE";

unsigned char ToLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Tags are read from files with the extensions .htm, .html, .shtml ... and
// .asp; any other file is taken as text.
bool ExtensionHasTags(const char* name) {
  const char* base = std::strrchr(name, '/');
  base = base ? base + 1 : name;
  const char* dot = std::strrchr(base, '.');
  if (!dot) return false;
  std::string extension;
  for (const char* p = dot; *p; ++p) extension += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  return extension.find("HTM") != std::string::npos || extension == ".ASP";
}

}  // namespace

HtmlParser::HtmlParser(const unsigned char* table, int maxWordLength, int minWordLength)
    : maxWordLength_(maxWordLength), minWordLength_(minWordLength) {
  table_.Set(table);
  UpdateFlags();
  std::memcpy(title_.data(), kNoTitle.data(), kNoTitle.size());
  titleLength_ = static_cast<int>(kNoTitle.size());
}

void HtmlParser::SetCharTable(const unsigned char* table) {
  table_.Set(table);
  UpdateFlags();
}

void HtmlParser::UpdateFlags() {
  plainWord_ = ByteClass::FromTable(table_.Data(), {}, {'<', '&', '\r', '\n', '\0', '\t'});
  separatorStops_ = ByteClass::FromTable(table_.Data(), {'<', '&', '\r', '\n', '\0', '\t'});
  scriptStops_ = ByteClass::Of({'<', '\r', '\n'});
  tagStops_ = ByteClass::Of({'>', '\r', '\n'});
}

void HtmlParser::TakeWordRun() {
  constexpr int32_t kRunStep = 8;
  int32_t p = position_;
  // Eight at a time: the table values are stored before it is known how
  // many of them belong to the word (the buffer has room for eight), then
  // the length grows by those that do.
  while (size_ - p >= kRunStep && wordLength_ + kRunStep <= kWordBufferChars) {
    const unsigned char* d = data_ + p;
    char* out = word_.data() + wordLength_;
    for (int k = 0; k < kRunStep; ++k) out[k] = static_cast<char>(table_[d[k]]);
    const int32_t run = plainWord_.FindOutside(d, kRunStep, 0);
    wordLength_ += run;
    p += run;
    if (run < kRunStep) {
      crlfOffset_ += p - position_;
      position_ = p;
      return;
    }
  }
  for (; p < size_ && plainWord_.Contains(data_[p]); ++p) {
    if (wordLength_ < kWordBufferChars) {
      word_[static_cast<size_t>(wordLength_++)] = static_cast<char>(table_[data_[p]]);
    } else {
      wordLength_ = kWordBufferChars + 1;  // too long for a record
    }
  }
  crlfOffset_ += p - position_;
  position_ = p;
}

void HtmlParser::SkipSeparatorRun() {
  const int32_t end = separatorStops_.FindIn(data_, size_, position_);
  crlfOffset_ += end - position_;
  position_ = end;
}

int HtmlParser::Open(const char* source, int length, ParserWord* word) {
  // A file name must not be empty; a buffer only needs its bytes.
  if (!source || !word || (length <= 0 && source[0] == '\0')) return 0;
  document_.Forget();
  data_ = nullptr;
  size_ = 0;
  if (length > 0) {
    document_.BindBuffer(source, length);
    tagsDisabled_ = false;
  } else {
    if (document_.MapFile(source) != 0) return 0;
    // Length 0 reads the tags of an HTML file; a negative length takes even
    // an HTML file as text.
    tagsDisabled_ = !ExtensionHasTags(source) || length < 0;
  }
  data_ = document_.Data();
  size_ = document_.Size();
  Rewind();
  std::memcpy(title_.data(), kNoTitle.data(), kNoTitle.size());
  titleLength_ = static_cast<int>(kNoTitle.size());
  title_[titleLength_] = '\0';
  metaCollection_ = false;
  ClearExcerpt();
  word->pathLength = 0;
  word->flags = 0;
  return 1;
}

void HtmlParser::Close() {
  document_.Forget();
  data_ = nullptr;
  size_ = 0;
  state_ = ScanState::kAtEnd;
}

int HtmlParser::CompareFileTime(const int64_t* fileTime) {
  return fileTime ? document_.CompareLastWrite(*fileTime) : 0;
}

void HtmlParser::Rewind() {
  position_ = 0;
  crlfOffset_ = 0;
  state_ = ScanState::kText;
  wordCount_ = 0;
  wordLength_ = 0;
  inWord_ = false;
  inBody_ = true;
  inHead_ = false;
  inScript_ = false;
  blockStart_ = true;
  preformattedDepth_ = 0;
  listLevel_ = 0;
  excerptEnd_ = 0;
  excerptActive_ = false;
}

int HtmlParser::ReadChar() {
  if (position_ >= size_) return 0;
  const unsigned char c = data_[position_++];
  if (c == '\r') {
    crlfOffset_ += 2;
    if (position_ < size_ && data_[position_] == '\n') {
      ++position_;
      return '\n';
    }
    return '\r';
  }
  if (c == '\n') {
    crlfOffset_ += 2;
    return '\n';
  }
  ++crlfOffset_;
  return c == 0 ? ' ' : c;
}

void HtmlParser::ReachEnd() {
  state_ = ScanState::kAtEnd;
  inWord_ = false;
  // A mapped file is let go as soon as it has been read through.
  document_.ReleaseMapped();
  if (!document_.HasData()) {
    data_ = nullptr;
    size_ = 0;
  }
}

int HtmlParser::NextWord(ParserWord* word) noexcept {
  if (!word) return 0;
  return Scan(word, true) ? 1 : 0;
}

bool HtmlParser::EndWord() {
  if (!inWord_) return false;
  inWord_ = false;
  return wordLength_ >= minWordLength_ && wordLength_ <= maxWordLength_ - 2 && wordLength_ <= kWordBufferChars;
}

void HtmlParser::Emit(ParserWord* word, bool count) {
  word_[static_cast<size_t>(wordLength_)] = '\0';
  word->text = word_.data();
  word->number = wordCount_;
  word->offset = wordOffset_;
  word->crlfOffset = wordCrlfOffset_;
  word->length = static_cast<uint8_t>(wordLength_);
  if (count) ++wordCount_;
}

bool HtmlParser::Scan(ParserWord* word, bool count) {
  if (state_ == ScanState::kAtEnd || !data_) return false;
  for (;;) {
    if (!inWord_) {
      wordOffset_ = position_;
      wordCrlfOffset_ = crlfOffset_;
    }
    int c = ReadChar();
    if (c == 0) {
      ReachEnd();  // a word still in progress is not handed out
      return false;
    }
    if (inScript_) {
      // Only end tags are read inside a script; other "<" are passed over.
      if (c == '<' && position_ < size_ && data_[position_] == '/') {
        ReadTag();
        if (state_ == ScanState::kAtEnd) return false;
      }
      if (inScript_) {
        const int32_t end = scriptStops_.FindIn(data_, size_, position_);
        crlfOffset_ += end - position_;
        position_ = end;
      }
      continue;
    }
    if (state_ == ScanState::kTitle) {
      if (c != '<') {
        if (titleLength_ < kTitleChars) {
          title_[static_cast<size_t>(titleLength_++)] = static_cast<char>(c);
          title_[static_cast<size_t>(titleLength_)] = '\0';
        }
        continue;
      }
      state_ = ScanState::kText;
    }
    if (c == '<' && !tagsDisabled_) {
      const bool endsWord = ReadTag();
      if (state_ == ScanState::kAtEnd) return false;
      if (endsWord && EndWord()) {
        if (excerptActive_) MarkHitWord();
        Emit(word, count);
        return true;
      }
      continue;
    }
    if (c == '&') {
      ReadEntity();
      if (EndWord()) {
        if (excerptActive_) MarkHitWord();
        Emit(word, count);
        return true;
      }
      continue;
    }
    if (c == '\t' && preformattedDepth_ == 0) c = ' ';
    const unsigned char value = table_[static_cast<unsigned char>(c)];
    if (value != 0) {
      bool first = false;
      if (inWord_ || inBody_) {
        if (!inWord_) {
          inWord_ = true;
          wordLength_ = 0;
          first = true;
        }
        if (wordLength_ < kWordBufferChars) word_[static_cast<size_t>(wordLength_)] = static_cast<char>(value);
        if (wordLength_ <= kWordBufferChars) ++wordLength_;  // one past the buffer marks "too long"
      }
      if (excerptActive_) {
        ExcerptWordChar(c, first);
      } else if (inWord_) {
        TakeWordRun();
      }
      continue;
    }
    if (EndWord()) {
      if (excerptActive_) {
        MarkHitWord();
        ExcerptText(c);
      }
      Emit(word, count);
      return true;
    }
    if (excerptActive_) {
      ExcerptText(c);
    } else {
      SkipSeparatorRun();
    }
  }
}

void HtmlParser::ReadEntity() {
  // Up to eight characters looking for ";". Without one, the scan goes on
  // right after the "&" and only the "&" itself separates.
  const int32_t ampersand = position_ - 1;
  const int32_t savedPosition = position_;
  const int32_t savedCrlf = crlfOffset_;
  for (int i = 0; i < 8; ++i) {
    const int c = ReadChar();
    if (c == ';') {
      if (ExcerptCollecting()) {
        if (pendingSpace_) {
          pendingSpace_ = false;
          AppendChar(' ');
        }
        AppendString(std::string_view(reinterpret_cast<const char*>(data_ + ampersand),
                                      static_cast<size_t>(position_ - ampersand)));
      }
      return;
    }
    if (c == '<' || c == 0) break;
  }
  position_ = savedPosition;
  crlfOffset_ = savedCrlf;
  if (excerptActive_) ExcerptText('&');
}

bool HtmlParser::ReadTag() {
  const int32_t textStart = position_;
  int c = ReadChar();
  if (c == 0) {
    ReachEnd();
    return false;
  }
  if (c == '!') {
    // A comment ("<!-" up to "->") or a declaration (up to ">"); neither
    // ends a word.
    c = ReadChar();
    if (c == '-') {
      int previous = '-';
      for (;;) {
        c = ReadChar();
        if (c == 0) break;
        if (c == '>' && previous == '-') return false;
        previous = c;
      }
    } else {
      while (c != '>' && c != 0) c = ReadChar();
      if (c == '>') return false;
    }
    ReachEnd();
    return false;
  }
  // The name runs to the first white space (or to a "/" that closes an
  // empty element, as in "<br/>"); no known name is longer than 11
  // characters, so 12 are enough to tell.
  char name[kLongestTagName + 1];
  int nameLength = 0;
  while (c != '>' && !IsSpace(c) && !(c == '/' && nameLength > 0)) {
    if (nameLength <= kLongestTagName) name[nameLength++] = static_cast<char>(ToLower(static_cast<unsigned char>(c)));
    c = ReadChar();
    if (c == 0) {
      ReachEnd();
      return false;
    }
  }
  // The rest of the tag: only ">" and line breaks need a look.
  while (c != '>') {
    const int32_t stop = tagStops_.FindIn(data_, size_, position_);
    crlfOffset_ += stop - position_;
    position_ = stop;
    c = ReadChar();
    if (c == 0) {
      ReachEnd();
      return false;
    }
  }
  const TagEntry* entry = LookUpTag(std::string_view(name, static_cast<size_t>(nameLength)));
  if (!entry) return false;  // unknown tags leave the word alone
  // The tag's text as written, at most 255 bytes, for meta text.
  const int32_t textLength = std::min<int32_t>(position_ - 1 - textStart, kTagTextChars);
  return ApplyTag(*entry, std::string_view(reinterpret_cast<const char*>(data_ + textStart),
                                           static_cast<size_t>(textLength)));
}

void HtmlParser::PushList(TagClass kind) {
  // Sixteen levels; deeper nesting wraps round to level 1.
  listLevel_ = listLevel_ >= kListLevels - 1 ? 1 : listLevel_ + 1;
  lists_[static_cast<size_t>(listLevel_)] = ListLevel{kind, 0};
}

bool HtmlParser::ApplyTag(const TagEntry& entry, std::string_view rawText) {
  switch (entry.tagClass) {
    case TagClass::kPreformattedOpen:
      ++preformattedDepth_;
      return true;
    case TagClass::kBlockOpen:
      if (preformattedDepth_ == 0) {
        blockStart_ = true;
        ExcerptBreak(false);
      }
      return true;
    case TagClass::kListOpen:
      PushList(entry.tagClass);
      return true;
    case TagClass::kListItem:
      if (listLevel_ == 0) PushList(TagClass::kListOpen);
      ++lists_[static_cast<size_t>(listLevel_)].items;
      blockStart_ = true;
      if (ExcerptCollecting()) {
        ExcerptBreak(false);
        AppendString(" --");
      }
      return true;
    case TagClass::kListClose:
      if (listLevel_ > 0) --listLevel_;
      return true;
    case TagClass::kBlockClose:
      if (preformattedDepth_ > 0) --preformattedDepth_;
      ExcerptBreak(false);
      blockStart_ = true;
      return true;
    case TagClass::kCellEnd:
      if (ExcerptCollecting()) ExcerptText(' ');
      return true;
    case TagClass::kImage:
      blockStart_ = false;  // an image is content of the block
      return true;
    case TagClass::kRule:
      blockStart_ = true;
      return true;
    case TagClass::kBreak:
      if (entry.name == "/script") inScript_ = false;
      return true;
    case TagClass::kBody:
      inBody_ = true;
      return true;
    case TagClass::kHead:
      inHead_ = true;
      // Before the first word a head holds no text: words wait for the body.
      if (wordCount_ == 0) inBody_ = false;
      return true;
    case TagClass::kHeadEnd:
      inHead_ = false;
      // What follows the head is body text even without a body tag.
      inBody_ = true;
      return true;
    case TagClass::kScript:
      inScript_ = true;
      return true;
    case TagClass::kTitle:
      state_ = ScanState::kTitle;
      titleLength_ = 0;
      title_[0] = '\0';
      return false;
    case TagClass::kMeta:
      if (metaCollection_) AppendString(rawText);
      AppendChar('\r');
      return true;
    case TagClass::kInline:
      return false;
  }
  return false;
}

}  // namespace parsers
