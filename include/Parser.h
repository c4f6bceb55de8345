/* Document parsers: the word record, the parser object interface and the
 * nine creation and destruction exports of libparsers.so.
 *
 * A parser turns an HTML, plain-text or XML document into words. Objects are
 * created and destroyed only through the exports below; their operations are
 * called through the slots of `Parser`, in the order declared there.
 *
 * ParserWord layout on 64-bit Linux (pinned below):
 *   offset size field
 *        0    8 text        first character of the word
 *        8    4 number      ordinal of the word, from 0 (-1 after a text
 *                           parser's Open, -2 when an XML scan stopped on
 *                           malformed markup)
 *       12    4 offset      byte offset of the word in the document
 *       16    4 crlfOffset  offset counting every line break as two bytes
 *       20    2 pathLength  XML: element path length for the first word of
 *                           a new element, else 0
 *       22    1 length      word length in bytes
 *       23    1 flags       cleared by Open
 *   size 24
 */
#ifndef EVIDENCE_SUITE_PARSER_H
#define EVIDENCE_SUITE_PARSER_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <assert.h> /* static_assert */
#endif

#include "suite_export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ParserWord {
  const char* text;
  int32_t number;
  int32_t offset;
  int32_t crlfOffset;
  uint16_t pathLength;
  uint8_t length;
  uint8_t flags;
} ParserWord;

/* 256 bytes, one per byte value: 0 marks a separator, any other value is
 * the normalised form of a word character. */
#define PARSER_CHAR_TABLE_SIZE 256

static_assert(sizeof(ParserWord) == 24, "ParserWord layout");
static_assert(offsetof(ParserWord, text) == 0, "ParserWord layout");
static_assert(offsetof(ParserWord, number) == 8, "ParserWord layout");
static_assert(offsetof(ParserWord, offset) == 12, "ParserWord layout");
static_assert(offsetof(ParserWord, crlfOffset) == 16, "ParserWord layout");
static_assert(offsetof(ParserWord, pathLength) == 20, "ParserWord layout");
static_assert(offsetof(ParserWord, length) == 22, "ParserWord layout");
static_assert(offsetof(ParserWord, flags) == 23, "ParserWord layout");

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <type_traits>
static_assert(std::is_standard_layout_v<ParserWord> && std::is_trivially_copyable_v<ParserWord>,
              "ParserWord crosses library boundaries as a plain C record");

/* The parser object interface. The virtual functions are the twelve slots in
 * their fixed order and nothing else: there is no virtual destructor, objects
 * are destroyed through their Destroy...Parser export. No operation throws. */
class Parser {
 public:
  /* slot 0 */ virtual void SetMaxWordLength(int length) = 0;
  /* slot 1 */ virtual void SetMinWordLength(int length) = 0;
  /* slot 2: copies 256 bytes; null is ignored */
  virtual void SetCharTable(const unsigned char* table) = 0;
  /* slot 3: the parser's own copy */
  virtual const unsigned char* GetCharTable() = 0;
  /* slot 4: length > 0: `source` is a caller's buffer of that many bytes;
   * length <= 0: `source` is a file name. Non-zero on success. */
  virtual int Open(const char* source, int length, ParserWord* word) = 0;
  /* slot 5 */ virtual void Close() = 0;
  /* slot 6: document size in bytes, 0 when nothing is open */
  virtual int64_t GetSize() = 0;
  /* slot 7: three-way comparison of *fileTime (100-ns units since 1601) with
   * the open file's last-write time; 0 for a buffer or nothing open */
  virtual int CompareFileTime(const int64_t* fileTime) = 0;
  /* slot 8: 1 with the record filled, 0 at the end */
  virtual int NextWord(ParserWord* word) = 0;
  /* slot 9: `hits` holds `hitCount` pairs of 32-bit integers, the first of
   * each pair a word number, ascending */
  virtual int GetExcerpt(const int32_t* hits, int hitCount, const char** text) = 0;
  /* slot 10: HTML: the title; XML: the element path (not terminated);
   * text: null */
  virtual const char* GetTitle() = 0;
  /* slot 11 */ virtual int GetMetaText(const char** text) = 0;

 protected:
  Parser() = default;
  ~Parser() = default;
  Parser(const Parser&) = default;
  Parser& operator=(const Parser&) = default;
};

extern "C" {
#else
typedef struct Parser Parser;
#endif

/* Creation copies the 256-byte table. HTML and XML parsers need a table (null
 * gives null); a text parser accepts null and then treats every byte as a
 * separator until SetCharTable. Results are null when memory is short.
 * Ex variants: the maximum is cut to at most 100, the minimum raised to at
 * least 1; `skipDates` switches date recognition (ignored by HTML). */
SUITE_EXPORT Parser* CreateHtmlParser(const unsigned char* table);
SUITE_EXPORT Parser* CreateHtmlParserEx(const unsigned char* table, int maxWordLength, int minWordLength,
                                       int32_t skipDates);
SUITE_EXPORT void DestroyHtmlParser(Parser* parser);
SUITE_EXPORT Parser* CreateTextParser(const unsigned char* table);
SUITE_EXPORT Parser* CreateTextParserEx(const unsigned char* table, int maxWordLength, int minWordLength,
                                       int32_t skipDates);
SUITE_EXPORT void DestroyTextParser(Parser* parser);
SUITE_EXPORT Parser* CreateXmlParser(const unsigned char* table);
SUITE_EXPORT Parser* CreateXmlParserEx(const unsigned char* table, int maxWordLength, int minWordLength,
                                      int32_t skipDates);
SUITE_EXPORT void DestroyXmlParser(Parser* parser);

#ifdef __cplusplus
}
#endif

#endif /* EVIDENCE_SUITE_PARSER_H */
