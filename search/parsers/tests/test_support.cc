#include "test_support.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/clock.h"
#include "platform/file.h"

namespace parsers_test {

namespace {

// Each test program works in a directory of its own, because the parsers
// write "log.log" into the current directory.
class TempWorkingDirectory : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string dir = platform::TempDirectory() + "/parsers_tests_" + std::to_string(platform::CurrentUnixMillis()) +
                      "_" + std::to_string(reinterpret_cast<uintptr_t>(this) & 0xFFFFFF);
    ASSERT_TRUE(platform::MakeDirectory(dir).ok()) << dir;
    ASSERT_TRUE(platform::ChangeDirectory(dir).ok()) << dir;
  }
};

const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TempWorkingDirectory);

}  // namespace

Table LetterTable() {
  Table t{};
  for (int c = 'a'; c <= 'z'; ++c) {
    t[static_cast<size_t>(c)] = static_cast<unsigned char>(c);
    t[static_cast<size_t>(c - 32)] = static_cast<unsigned char>(c);
  }
  return t;
}

Table LetterDigitTable() {
  Table t = LetterTable();
  for (int c = '0'; c <= '9'; ++c) t[static_cast<size_t>(c)] = static_cast<unsigned char>(c);
  return t;
}

void ParserDeleter::operator()(Parser* p) const {
  switch (kind) {
    case Kind::kHtml:
      DestroyHtmlParser(p);
      break;
    case Kind::kText:
      DestroyTextParser(p);
      break;
    case Kind::kXml:
      DestroyXmlParser(p);
      break;
  }
}

ParserPtr Make(Kind kind, const Table& table) {
  switch (kind) {
    case Kind::kHtml:
      return ParserPtr(CreateHtmlParser(table.data()), ParserDeleter{kind});
    case Kind::kText:
      return ParserPtr(CreateTextParser(table.data()), ParserDeleter{kind});
    case Kind::kXml:
      break;
  }
  return ParserPtr(CreateXmlParser(table.data()), ParserDeleter{kind});
}

ParserPtr MakeEx(Kind kind, const Table& table, int maxLength, int minLength, bool skipDates) {
  switch (kind) {
    case Kind::kHtml:
      return ParserPtr(CreateHtmlParserEx(table.data(), maxLength, minLength, skipDates), ParserDeleter{kind});
    case Kind::kText:
      return ParserPtr(CreateTextParserEx(table.data(), maxLength, minLength, skipDates), ParserDeleter{kind});
    case Kind::kXml:
      break;
  }
  return ParserPtr(CreateXmlParserEx(table.data(), maxLength, minLength, skipDates), ParserDeleter{kind});
}

std::ostream& operator<<(std::ostream& out, const Word& w) {
  return out << "{\"" << w.text << "\" n=" << w.number << " off=" << w.offset << " crlf=" << w.crlfOffset
             << " path=" << w.pathLength << " len=" << w.length << "}";
}

std::vector<Word> Words(Parser* parser, ParserWord* record, int limit) {
  std::vector<Word> words;
  while (static_cast<int>(words.size()) < limit && parser->NextWord(record) == 1) {
    words.push_back(Word{std::string(record->text, record->length), record->number, record->offset,
                         record->crlfOffset, record->pathLength, record->length});
  }
  return words;
}

std::vector<Word> BufferWords(Parser* parser, const std::string& document) {
  ParserWord record{};
  if (parser->Open(document.data(), static_cast<int>(document.size()), &record) == 0) return {};
  return Words(parser, &record);
}

std::vector<std::string> Texts(const std::vector<Word>& words) {
  std::vector<std::string> texts;
  for (const Word& w : words) texts.push_back(w.text);
  return texts;
}

Table CorpusTable() {
  Table t = LetterDigitTable();
  for (int c = 128; c < 256; ++c) t[static_cast<size_t>(c)] = static_cast<unsigned char>(c);
  return t;
}

void WriteFile(const std::string& name, const std::string& bytes) {
  platform::File file;
  ASSERT_TRUE(platform::File::Create(name, &file).ok()) << name;
  ASSERT_TRUE(file.Write(bytes.data(), bytes.size()).ok()) << name;
}

std::string ReadFile(const std::string& name) {
  platform::File file;
  if (!platform::File::OpenForReading(name, &file).ok()) return "<missing>";
  std::string content(1 << 16, '\0');
  size_t n = 0;
  if (!file.ReadFully(content.data(), content.size(), &n).ok()) n = 0;
  content.resize(n);
  return content;
}

}  // namespace parsers_test
