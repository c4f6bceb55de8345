// The library's boundary: with allocation N failing (for each N in turn),
// every export and slot still returns -- a null parser, a 0 or nothing --
// and no exception reaches the caller. The allocation functions of this
// program consult the platform's fault point (test_failing_allocator).
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/fault_injection.h"
#include "test_support.h"

namespace parsers_test {
namespace {

// One session through every slot; counts an Open that failed.
void Session(Kind kind, const Table& table, const std::string& name, int* failedOpens) {
  ParserPtr parser = Make(kind, table);
  if (!parser) return;
  ParserWord word{};
  if (parser->Open(name.c_str(), 0, &word) == 0) ++*failedOpens;
  while (parser->NextWord(&word)) {
  }
  const int64_t time = 0;
  parser->CompareFileTime(&time);
  const int32_t hits[2] = {0, 0};
  const char* text = nullptr;
  parser->GetExcerpt(hits, 1, &text);
  parser->GetMetaText(&text);
  parser->GetTitle();
  parser->Close();
}

TEST(Boundary, NoExceptionLeavesTheLibraryWhicheverAllocationFails) {
  // A name longer than a string's inline buffer, so that opening allocates.
  const std::string name = "a_document_with_a_long_name.html";
  WriteFile(name,
            "<html><head><title>T</title><meta name=\"k\" content=\"meta words\"></head>"
            "<body><p>some words 2003-01-02 here</p><a><b>x</b></a></body></html>");
  const Table table = LetterDigitTable();
  for (Kind kind : {Kind::kHtml, Kind::kText, Kind::kXml}) {
    SCOPED_TRACE(static_cast<int>(kind));
    int failedOpens = 0;
    for (uint64_t n = 1; n <= 12; ++n) {
      SCOPED_TRACE(n);
      platform::ScopedFault fault(platform::FaultPoint::kAllocate, n, ENOMEM);
      EXPECT_NO_THROW(Session(kind, table, name, &failedOpens));
    }
    EXPECT_GT(failedOpens, 0);  // the faults reached inside the library
  }
}

}  // namespace
}  // namespace parsers_test
