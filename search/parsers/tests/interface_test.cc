// The binary interface: the nine exports found by name in the shared
// library, every slot of each parser called through the base pointer, the
// creation rules, and "log.log" for documents that cannot be mapped.
#include <gtest/gtest.h>

#include "platform/dynamic_library.h"
#include "platform/error_text.h"
#include "platform/file.h"
#include "platform/file_info.h"
#include "test_support.h"

extern "C" int parsers_c_header_check(void);

namespace parsers_test {
namespace {

using CreateFn = Parser* (*)(const unsigned char*);
using CreateExFn = Parser* (*)(const unsigned char*, int, int, int32_t);
using DestroyFn = void (*)(Parser*);

struct Exports {
  const char* create;
  const char* createEx;
  const char* destroy;
  Kind kind;
};

constexpr Exports kExports[] = {
    {"CreateHtmlParser", "CreateHtmlParserEx", "DestroyHtmlParser", Kind::kHtml},
    {"CreateTextParser", "CreateTextParserEx", "DestroyTextParser", Kind::kText},
    {"CreateXmlParser", "CreateXmlParserEx", "DestroyXmlParser", Kind::kXml},
};

TEST(ParserInterface, HeaderCompilesAsC) { EXPECT_EQ(parsers_c_header_check(), 1); }

// Loads the library by name as the bridge does and calls every slot of every
// parser through the base pointer, checking each slot's own effect.
TEST(ParserInterface, EverySlotThroughTheBasePointerOfLoadedLibrary) {
  platform::DynamicLibrary library;
  const suite::Status loaded = library.Load(std::string(SUITE_BINARY_DIR) + "/bin/libparsers.so");
  ASSERT_TRUE(loaded.ok()) << loaded.ToString();
  const Table table = LetterTable();
  for (const Exports& e : kExports) {
    SCOPED_TRACE(e.create);
    auto create = reinterpret_cast<CreateFn>(library.Symbol(e.create));
    auto createEx = reinterpret_cast<CreateExFn>(library.Symbol(e.createEx));
    auto destroy = reinterpret_cast<DestroyFn>(library.Symbol(e.destroy));
    ASSERT_TRUE(create && createEx && destroy);
    destroy(nullptr);  // allowed

    Parser* p = create(table.data());
    ASSERT_NE(p, nullptr);
    // Slots 2, 3: the parser keeps its own copy.
    Table other = table;
    other['x'] = 0;
    p->SetCharTable(other.data());
    EXPECT_NE(p->GetCharTable(), other.data());
    EXPECT_EQ(p->GetCharTable()['x'], 0);
    p->SetCharTable(nullptr);  // ignored
    EXPECT_EQ(p->GetCharTable()['x'], 0);
    p->SetCharTable(table.data());
    // Slots 0, 1: a minimum of 4 drops the 3-letter word.
    p->SetMaxWordLength(40);
    p->SetMinWordLength(4);
    const std::string doc = "abc defgh ijklm ";
    ParserWord w{};
    w.flags = 7;
    w.pathLength = 9;
    ASSERT_NE(p->Open(doc.data(), static_cast<int>(doc.size()), &w), 0);  // slot 4
    EXPECT_EQ(w.flags, 0);
    EXPECT_EQ(w.pathLength, 0);
    EXPECT_EQ(p->GetSize(), static_cast<int64_t>(doc.size()));  // slot 6
    int64_t now = 0;
    EXPECT_EQ(p->CompareFileTime(&now), 0);  // slot 7: a buffer has no file time
    ASSERT_EQ(p->NextWord(&w), 1);           // slot 8
    EXPECT_EQ(std::string(w.text, w.length), "defgh");
    EXPECT_EQ(w.number, 0);
    EXPECT_EQ(w.offset, 4);
    const int32_t hits[2] = {1, 0};
    const char* text = nullptr;
    const int excerpt = p->GetExcerpt(hits, 1, &text);  // slot 9
    const std::string excerptText = excerpt && text ? text : "";
    const char* title = p->GetTitle();                   // slot 10
    const int meta = p->GetMetaText(&text);              // slot 11
    switch (e.kind) {
      case Kind::kHtml:
        EXPECT_EQ(excerpt, 1);
        EXPECT_NE(excerptText.find("<b><u>ijklm</u></b>"), std::string::npos) << excerptText;
        EXPECT_STREQ(title, "NO TITLE");
        EXPECT_EQ(meta, 1);  // GetTitle rewound the scan to the start
        break;
      case Kind::kText:
        EXPECT_EQ(excerpt, 0);
        EXPECT_EQ(title, nullptr);
        EXPECT_EQ(meta, 0);
        break;
      case Kind::kXml:
        EXPECT_EQ(excerpt, 1);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title[0], '/');
        EXPECT_EQ(meta, 1);
        break;
    }
    p->Close();  // slot 5: only the text parser keeps a caller's buffer
    EXPECT_EQ(p->GetSize(), e.kind == Kind::kText ? static_cast<int64_t>(doc.size()) : 0);
    destroy(p);

    // Ex: maximum cut to 100, minimum raised to 1.
    Parser* ex = createEx(table.data(), 500, -3, 0);
    ASSERT_NE(ex, nullptr);
    const std::string one = "a " + std::string(98, 'b') + " " + std::string(99, 'c') + " ";
    ASSERT_NE(ex->Open(one.data(), static_cast<int>(one.size()), &w), 0);
    std::vector<int> lengths;
    while (ex->NextWord(&w) == 1) lengths.push_back(w.length);
    // HTML accepts up to maximum - 2 characters.
    if (e.kind == Kind::kHtml) {
      EXPECT_EQ(lengths, (std::vector<int>{1, 98}));
    } else {
      EXPECT_EQ(lengths, (std::vector<int>{1, 98, 99}));
    }
    destroy(ex);
  }
}

TEST(ParserInterface, NullTableAtCreation) {
  // HTML and XML need a table; a text parser takes one later and until then
  // sees only separators.
  EXPECT_EQ(CreateHtmlParser(nullptr), nullptr);
  EXPECT_EQ(CreateXmlParser(nullptr), nullptr);
  EXPECT_EQ(CreateHtmlParserEx(nullptr, 32, 2, 0), nullptr);
  EXPECT_EQ(CreateXmlParserEx(nullptr, 32, 2, 0), nullptr);
  ParserPtr text(CreateTextParser(nullptr), ParserDeleter{Kind::kText});
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(BufferWords(text.get(), "hello world ").empty());
  const Table table = LetterTable();
  text->SetCharTable(table.data());
  EXPECT_EQ(Texts(BufferWords(text.get(), "hello world ")), (std::vector<std::string>{"hello", "world"}));
}

TEST(ParserInterface, DefaultLimitsAndSetters) {
  const Table table = LetterTable();
  const std::string doc = "a bb " + std::string(30, 'c') + " " + std::string(31, 'd') + " " + std::string(32, 'e') +
                          " " + std::string(33, 'f') + " ";
  auto lengths = [&](Parser* p) {
    std::vector<int> out;
    for (const Word& w : BufferWords(p, doc)) out.push_back(w.length);
    return out;
  };
  // HTML accepts minimum <= L <= maximum - 2; text and XML up to the maximum.
  EXPECT_EQ(lengths(Make(Kind::kHtml, table).get()), (std::vector<int>{2, 30}));
  EXPECT_EQ(lengths(Make(Kind::kText, table).get()), (std::vector<int>{2, 30, 31, 32}));
  EXPECT_EQ(lengths(Make(Kind::kXml, table).get()), (std::vector<int>{2, 30, 31, 32}));

  // The text parser's setters clamp; HTML and XML store what they are given.
  auto text = Make(Kind::kText, table);
  text->SetMinWordLength(0);  // stored as 1
  text->SetMaxWordLength(1000);  // stored as 100
  const std::string longDoc = "a " + std::string(100, 'x') + " " + std::string(101, 'y') + " ";
  EXPECT_EQ(Texts(BufferWords(text.get(), longDoc)), (std::vector<std::string>{"a", std::string(100, 'x')}));
  auto xml = Make(Kind::kXml, table);
  xml->SetMaxWordLength(1000);
  xml->SetMinWordLength(0);
  EXPECT_EQ(BufferWords(xml.get(), longDoc).size(), 3u);
}

struct FailureCase {
  const char* name;
  const char* file;  // created empty when `create`; a directory when `directory`
  bool create;
  bool directory;
  int error;
};

// Files that cannot be mapped give 0 from Open and leave "log.log" with the
// system's text for the error, the file name and a line break.
TEST(ParserInterface, UnmappableFilesAreLogged) {
  const Table table = LetterTable();
  const FailureCase cases[] = {
      {"missing", "no_such_file.htm", false, false, ENOENT},
      {"empty", "empty.txt", true, false, EINVAL},
      {"directory", "a_directory.xml", false, true, EISDIR},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.create) WriteFile(c.file, "");
    if (c.directory) (void)platform::MakeDirectory(c.file);
    for (Kind kind : {Kind::kHtml, Kind::kText, Kind::kXml}) {
      (void)platform::RemoveFile("log.log");
      auto p = Make(kind, table);
      ParserWord w{};
      EXPECT_EQ(p->Open(c.file, 0, &w), 0);
      EXPECT_EQ(p->GetSize(), 0);
      EXPECT_EQ(p->NextWord(&w), 0);
      EXPECT_EQ(ReadFile("log.log"), platform::ErrorText(c.error) + c.file + "\n");
    }
  }
}

TEST(ParserInterface, BadOpenArguments) {
  const Table table = LetterTable();
  ParserWord w{};
  for (Kind kind : {Kind::kHtml, Kind::kXml}) {
    auto p = Make(kind, table);
    EXPECT_EQ(p->Open(nullptr, 5, &w), 0);
    EXPECT_EQ(p->Open("", 0, &w), 0);
    EXPECT_EQ(p->Open("abc ", 4, nullptr), 0);
  }
  auto text = Make(Kind::kText, table);
  EXPECT_EQ(text->Open(nullptr, 0, &w), 0);  // nothing bound yet
  EXPECT_EQ(text->NextWord(&w), 0);
}

TEST(ParserInterface, MappedFileSizeAndFileTime) {
  const Table table = LetterTable();
  WriteFile("times.txt", "alpha beta ");
  platform::FileInfo info;
  ASSERT_TRUE(platform::GetFileInfo("times.txt", &info).ok());
  for (Kind kind : {Kind::kHtml, Kind::kText, Kind::kXml}) {
    auto p = Make(kind, table);
    ParserWord w{};
    ASSERT_NE(p->Open("times.txt", 0, &w), 0);
    EXPECT_EQ(p->GetSize(), 11);
    int64_t t = info.lastWriteTime;
    EXPECT_EQ(p->CompareFileTime(&t), 0);
    t -= 1;
    EXPECT_EQ(p->CompareFileTime(&t), -1);
    t += 2;
    EXPECT_EQ(p->CompareFileTime(&t), 1);
    EXPECT_EQ(p->CompareFileTime(nullptr), 0);
    // Read through: the mapping is let go at the end of the document.
    while (p->NextWord(&w) == 1) {
    }
    EXPECT_EQ(p->GetSize(), 0);
    EXPECT_EQ(p->CompareFileTime(&t), 0);
    EXPECT_EQ(p->NextWord(&w), 0);
  }
}

}  // namespace
}  // namespace parsers_test
