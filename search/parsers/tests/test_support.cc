#include "test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <ostream>

#include "testing/temp_dir.h"

namespace parsers_test {

namespace {

// Each test program works in a directory of its own, because the parsers
// write "log.log" into the current directory.
class TempWorkingDirectory : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<testing_support::TempDir>("parsers_tests");
    ASSERT_EQ(chdir(dir_->path().c_str()), 0) << dir_->path();
  }
  void TearDown() override {
    if (chdir(testing_support::TempRoot().c_str()) == 0) dir_.reset();
  }

 private:
  std::unique_ptr<testing_support::TempDir> dir_;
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

}  // namespace parsers_test
