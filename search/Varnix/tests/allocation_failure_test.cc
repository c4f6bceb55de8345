// Memory running out inside the slots: each slot then gives its failure
// result with the resource error (1), and no exception leaves the object.
// The test program's operator new consults the allocation fault point
// (test_failing_allocator), so the Nth allocation can be made to fail.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "index_exercise.h"
#include "platform/fault_injection.h"
#include "test_support.h"

namespace varnix_test {
namespace {

using platform::FaultPoint;
using platform::ScopedFault;

class AllocationFailure : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GT(varnix_fuzz::BuildSampleIndex(d_.Index()).size(), 10u); }
  // The sweep opens the index's files again for every allocation it fails.
  ScratchDir d_{MemoryRoot()};
};

TEST_F(AllocationFailure, SortingAndWordEnumerationGiveErrorOne) {
  ObjectPtr o = OpenIndex(d_.Index());
  ASSERT_TRUE(o);
  int32_t count = 0, hits = 0;
  ASSERT_EQ(1, o->Search("hello | sent", &count, &hits));
  ASSERT_EQ(2, count);
  for (int16_t mode : {int16_t{1}, int16_t{2}}) {
    int32_t result;
    {
      ScopedFault fault(FaultPoint::kAllocate, 1, ENOMEM);
      result = o->SortResults(mode);
    }
    EXPECT_EQ(0, result) << mode;
    EXPECT_EQ(1, o->GetError()) << mode;
    o->ClearError();
  }
  // The results are still there and sort once memory is back.
  EXPECT_EQ(1, o->SortResults(1));
  const char* name = nullptr;
  uint16_t length = 0;
  int32_t stamp = 0;
  ASSERT_EQ(1, o->GetResult(0, &name, &length, &stamp));
  EXPECT_EQ("/mail/inbox/1.eml", std::string(name, length));

  // A reader maps word tables as the enumeration reaches them.
  const char* word = nullptr;
  uint8_t wordLength = 0;
  int32_t result;
  {
    ScopedFault fault(FaultPoint::kAllocate, 1, ENOMEM);
    result = o->EnumWords("*o*", &word, &wordLength);
  }
  EXPECT_EQ(0, result);
  EXPECT_EQ(1, o->GetError());
  EXPECT_EQ(0, o->EnumWords(nullptr, &word, &wordLength));  // nothing to continue
  EXPECT_EQ(-1, o->EnumWords("*o*", &word, &wordLength));
}

// Every allocation of a session over an index fails in turn; no slot lets
// the failure escape as an exception.
TEST_F(AllocationFailure, NoSlotLetsAnExceptionOut) {
  const std::string dir = d_.Index();
  std::vector<const char*> escaped;
  escaped.reserve(4096);
  auto session = [&] {
    auto call = [&](const char* what, auto&& body) {
      try {
        body();
      } catch (...) {
        escaped.push_back(what);
      }
    };
    IndexObject* o = CreateIndexObject(dir.c_str(), 0);
    if (!o) return;
    const char* name = nullptr;
    uint16_t length = 0;
    uint8_t wordLength = 0;
    int32_t count = 0, hits = 0, found = 0, stamp = 0, slot = 0;
    uint32_t more = 1;
    const Hit* h = nullptr;
    call("OpenIndex", [&] { o->OpenIndex(3, nullptr, nullptr, 0, 0, 0); });
    call("EnumRecords", [&] { o->EnumRecords(1, &name, &length); });
    call("EnumFields", [&] { o->EnumFields(1, &name, &length); });
    call("EnumWords", [&] { o->EnumWords("*o*", &name, &wordLength); });
    call("EnumWords", [&] { o->EnumWords("", &name, &wordLength); });
    call("IsStopWord", [&] { o->IsStopWord("the", 3); });
    call("FindRecord", [&] { o->FindRecord("/mail/inbox/1.eml", 17, &slot); });
    call("GetRecordStamp", [&] { o->GetRecordStamp("/mail/inbox/1.eml", 17, &stamp); });
    call("Search", [&] { o->Search("hello | wor* | /mail/subject[hello]", &count, &hits); });
    call("SortResults", [&] { o->SortResults(2); });
    call("SortResults", [&] { o->SortResults(1); });
    call("GetResult", [&] { o->GetResult(0, &name, &length, &stamp); });
    call("GetResultHits", [&] { o->GetResultHits(0, &h, &count); });
    call("SearchFirst", [&] { o->SearchFirst("hello", &count, &found, &hits); });
    call("SearchNext", [&] { o->SearchNext("hello", &more, &found, &hits); });
    call("SearchToList", [&] {
      ResultList list{nullptr, 0, 0};
      o->SearchToList(nullptr, "hello", &list, 2);
      std::free(list.items);
    });
    call("BeginWrite", [&] { o->BeginWrite(); });
    call("PutRecord", [&] { o->PutRecord("/new", 4, 7, 10); });
    call("PutWord", [&] { o->PutWord("fresh", 5, 0, 0); });
    call("PutField", [&] { o->PutField("/mail/extra", 11); });
    call("SetRecordStamp", [&] { o->SetRecordStamp("/new", 4, 8); });
    call("RemoveRecord", [&] { o->RemoveRecord("/mail/sent/3.eml", 16); });
    call("RestoreRecord", [&] { o->RestoreRecord("/mail/sent/3.eml", 16, 3); });
    call("RemoveFolder", [&] { o->RemoveFolder("/mail/inbox", 11); });
    call("Search", [&] { o->Search("fresh", &count, &hits); });
    call("DeleteIndex", [&] { o->DeleteIndex(); });
    call("CloseIndex", [&] { o->CloseIndex(); });
    call("DestroyIndexObject", [&] { DestroyIndexObject(o); });
  };

  // Count the allocations of one session, then fail each in turn. The files
  // are put back after every session, which may have changed them.
  const varnix_fuzz::FileSet files = varnix_fuzz::BuildSampleIndex(dir);
  uint64_t allocations;
  {
    ScopedFault counting(FaultPoint::kAllocate, UINT64_MAX, ENOMEM);
    session();
    allocations = platform::FaultCalls(FaultPoint::kAllocate);
  }
  ASSERT_TRUE(escaped.empty());
  ASSERT_GT(allocations, 100u);
  for (uint64_t n = 1; n <= allocations; ++n) {
    varnix_fuzz::WriteFiles(dir, files);
    ScopedFault fault(FaultPoint::kAllocate, n, ENOMEM);
    session();
  }
  EXPECT_EQ(std::set<std::string>{}, std::set<std::string>(escaped.begin(), escaped.end()));
}

}  // namespace
}  // namespace varnix_test
