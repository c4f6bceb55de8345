/* Compiles the public header as C: the record and the exports must be usable
 * from a C client (the header's static_asserts pin the layout there too). */
#include "Parser.h"

int parsers_c_header_check(void) {
  ParserWord word = {0};
  Parser* (*create)(const unsigned char*) = CreateTextParser;
  return (int)word.length + (create != 0);
}
