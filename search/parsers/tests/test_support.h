// Helpers for the parser tests: character tables, parsers held by RAII and
// the words a parser hands out. Every test program works in a temporary
// directory of its own (so "log.log" lands there); files in it are written
// and read with the suite's file helpers.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Parser.h"
#include "testing/files.h"

namespace parsers_test {

using Table = std::array<unsigned char, 256>;

// Letters as word characters, folded to lower case.
Table LetterTable();
// Letters (folded) and digits.
Table LetterDigitTable();
// Letters (folded), digits and every byte of 128 and above: the corpus runs' table.
Table CorpusTable();

enum class Kind { kHtml, kText, kXml };

struct ParserDeleter {
  Kind kind;
  void operator()(Parser* p) const;
};
using ParserPtr = std::unique_ptr<Parser, ParserDeleter>;

ParserPtr Make(Kind kind, const Table& table);
ParserPtr MakeEx(Kind kind, const Table& table, int maxLength, int minLength, bool skipDates);

struct Word {
  std::string text;
  int number;
  int offset;
  int crlfOffset;
  int pathLength;
  int length;
  bool operator==(const Word&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Word& w);

// Every word NextWord hands out (at most `limit`).
std::vector<Word> Words(Parser* parser, ParserWord* record, int limit = 100000);
// Opens `document` as a caller's buffer and collects its words.
std::vector<Word> BufferWords(Parser* parser, const std::string& document);
// Just the texts.
std::vector<std::string> Texts(const std::vector<Word>& words);

using testing_support::ReadFile;
using testing_support::WriteFile;

}  // namespace parsers_test
