// Every one of the 46 operations called by its slot number through the
// object's table of operations, as a client compiled separately calls them.
#include <gtest/gtest.h>

#include <cstdlib>

#include <cstring>

#include "test_support.h"

namespace varnix_test {
namespace {

// Calls slot `index` of the object's table with the given signature.
template <typename R, typename... Args>
R CallSlot(IndexObject* o, int index, Args... args) {
  using Fn = R (*)(IndexObject*, Args...);
  void** table = *reinterpret_cast<void***>(o);
  return reinterpret_cast<Fn>(table[index])(o, args...);
}

TEST(Slots, EveryOperationByItsSlot) {
  ScratchDir d;
  ObjectPtr holder = MakeObject(d.Index());
  IndexObject* o = holder.get();
  const std::string table(reinterpret_cast<const char*>(LatinTable()), 256);

  EXPECT_EQ(1, (CallSlot<int32_t, int32_t, const char*, const unsigned char*, uint32_t, uint32_t, int32_t>(
                   o, 26, 2, "english", LatinTable(), 40u, 2u, 5)));           // OpenIndex
  EXPECT_EQ(0, (CallSlot<int32_t>(o, 2)));                                      // IsReadOnly
  EXPECT_EQ(d.Index() + "/", (CallSlot<const char*>(o, 3)));                    // GetPath
  EXPECT_STREQ("english", (CallSlot<const char*>(o, 4)));                      // GetLangName
  EXPECT_EQ(0, std::memcmp(LatinTable(), (CallSlot<const unsigned char*>(o, 5)), 256));  // GetAlpha
  EXPECT_EQ(40, (CallSlot<int32_t>(o, 6)));                                     // MaxWordLen
  EXPECT_EQ(2, (CallSlot<int32_t>(o, 7)));                                      // MinWordLen
  EXPECT_EQ(5, (CallSlot<int32_t>(o, 9)));                                      // GetIndexParam
  EXPECT_EQ(1, (CallSlot<int32_t, const char*, uint16_t, int32_t, uint32_t>(o, 23, "/r", 2, 9, 4096u)));  // PutRecord
  EXPECT_EQ(1, (CallSlot<int32_t, const char*, uint8_t, int32_t, int32_t>(o, 24, "word", 4, 0, 0)));  // PutWord
  EXPECT_EQ(1, (CallSlot<int32_t, const char*, uint16_t>(o, 32, "/f", 2)));    // PutField
  EXPECT_EQ(1, (CallSlot<int32_t>(o, 10)));                                     // Records
  EXPECT_EQ(1, (CallSlot<int32_t>(o, 11)));                                     // Fields
  EXPECT_EQ(0, (CallSlot<int32_t>(o, 12)));                                     // Removed
  EXPECT_EQ(4, (CallSlot<int64_t>(o, 13)));                                     // RecordsSize
  EXPECT_EQ(0, (CallSlot<int64_t>(o, 14)));                                     // WordsSize
  EXPECT_EQ(0, (CallSlot<int32_t>(o, 15)));                                     // Words (none merged)
  EXPECT_EQ(2, (CallSlot<int32_t>(o, 16)));                                     // UniqWords: word, /f
  CallSlot<void>(o, 17);                                                        // Lock
  CallSlot<void>(o, 18);                                                        // Unlock
  int32_t stamp = 0, slot = 0;
  EXPECT_EQ(1, (CallSlot<int32_t, const char*, int32_t, int32_t*>(o, 21, "/r", 2, &stamp)));  // GetRecordStamp
  EXPECT_EQ(9, stamp);
  EXPECT_EQ(1, (CallSlot<int32_t, const char*, int32_t, int32_t>(o, 22, "/r", 2, 10)));      // SetRecordStamp
  EXPECT_EQ(1, (CallSlot<int32_t, const char*, int32_t, int32_t*>(o, 29, "/r", 2, &slot)));  // FindRecord
  EXPECT_GT(slot, 0);
  const char* name = nullptr;
  uint16_t length = 0;
  EXPECT_EQ(-1, (CallSlot<int32_t, int32_t, const char**, uint16_t*>(o, 30, 1, &name, &length)));  // EnumRecords
  EXPECT_EQ("/r", std::string(name, length));
  EXPECT_EQ(-1, (CallSlot<int32_t, int32_t, const char**, uint16_t*>(o, 31, 1, &name, &length)));  // EnumFields
  EXPECT_EQ("/f", std::string(name, length));
  const char* word = nullptr;
  uint8_t wordLength = 0;
  EXPECT_EQ(-1, (CallSlot<int32_t, const char*, const char**, uint8_t*>(o, 33, "wo*", &word, &wordLength)));  // EnumWords
  EXPECT_EQ("word", std::string(word, wordLength));
  EXPECT_EQ(0, (CallSlot<int32_t, const char*, uint8_t>(o, 34, "word", 4)));   // IsStopWord
  EXPECT_EQ(1, (CallSlot<int32_t, const char*, int32_t>(o, 19, "/r", 2)));     // RemoveRecord
  EXPECT_EQ(1, (CallSlot<int32_t, const char*, int32_t, int32_t>(o, 20, "/r", 2, 10)));  // RestoreRecord
  EXPECT_EQ(1, (CallSlot<int32_t, const char*, uint16_t>(o, 38, "/nothing", 8)));  // RemoveFolder
  CallSlot<void, int32_t>(o, 41, 0);                                            // Reserved
  CallSlot<void>(o, 45);                                                        // Cancel
  EXPECT_EQ(1, (CallSlot<int32_t>(o, 27)));                                     // CloseIndex
  EXPECT_EQ(1, (CallSlot<int32_t>(o, 2)));

  // Search slots on an index opened for reading: record /r holds "word" at 0.
  ASSERT_EQ(1, (CallSlot<int32_t, int32_t, const char*, const unsigned char*, uint32_t, uint32_t, int32_t>(
                   o, 26, 3, nullptr, nullptr, 0u, 0u, 0)));
  int32_t count = -1, hits = -1, found = -1;
  EXPECT_EQ(0, (CallSlot<int32_t, const char*, int32_t*, int32_t*>(o, 35, "(word", &count, &hits)));  // Search
  EXPECT_EQ(0, (CallSlot<int32_t>(o, 1)));                                      // GetError: a bad query has none
  EXPECT_EQ(1, (CallSlot<int32_t, const char*, int32_t*, int32_t*>(o, 35, "word", &count, &hits)));
  EXPECT_EQ(1, count);
  EXPECT_EQ(1, hits);
  EXPECT_EQ(o, (CallSlot<IndexObject*>(o, 0)));                                 // ClearError
  int32_t resultStamp = -1;
  name = nullptr;
  EXPECT_EQ(1, (CallSlot<int32_t, uint32_t, const char**, uint16_t*, int32_t*>(o, 36, 0u, &name, &length, &resultStamp)));  // GetResult
  EXPECT_EQ("/r", std::string(name, length));
  EXPECT_EQ(10, resultStamp);
  const Hit* hitArray = nullptr;
  EXPECT_EQ(1, (CallSlot<int32_t, uint32_t, const Hit**, int32_t*>(o, 37, 0u, &hitArray, &count)));  // GetResultHits
  ASSERT_EQ(1, count);
  EXPECT_EQ(0, hitArray[0].position);
  EXPECT_EQ(1, (CallSlot<int32_t, int16_t>(o, 40, int16_t{1})));               // SortResults
  ResultList list{nullptr, 5, 5};
  EXPECT_EQ(1, (CallSlot<int32_t, void*, const char*, ResultList*, int16_t>(o, 42, nullptr, "word", &list, int16_t{1})));  // SearchToList
  EXPECT_EQ(1, list.count);
  EXPECT_EQ(1, list.totalHits);
  std::free(list.items);
  count = 10;
  EXPECT_EQ(1, (CallSlot<int32_t, const char*, int32_t*, int32_t*, int32_t*>(o, 43, "word", &count, &found, &hits)));  // SearchFirst
  EXPECT_EQ(1, count);
  EXPECT_EQ(1, found);
  uint32_t more = 10;
  EXPECT_EQ(1, (CallSlot<int32_t, const char*, uint32_t*, int32_t*, int32_t*>(o, 44, "word", &more, &found, &hits)));  // SearchNext: all covered
  EXPECT_EQ(1u, more);
  EXPECT_EQ(1, (CallSlot<int32_t>(o, 28)));                                     // BeginWrite
  EXPECT_EQ(0, (CallSlot<int32_t>(o, 2)));
  EXPECT_EQ(1, (CallSlot<int32_t>(o, 39)));                                     // RemoveAll
  EXPECT_EQ(1, (CallSlot<int32_t>(o, 12)));
  EXPECT_EQ(o, (CallSlot<IndexObject*, int32_t, int32_t>(o, 8, 30, 3)));       // SetWordLens
  EXPECT_EQ(30, (CallSlot<int32_t>(o, 6)));
  EXPECT_EQ(1, (CallSlot<int32_t>(o, 25)));                                     // DeleteIndex
  EXPECT_FALSE(Exists(d.Index()));
}

TEST(Slots, SearchesOnAnIndexWithoutRecordsSucceedEmpty) {
  ScratchDir d;
  ASSERT_TRUE(CreateIndex(d.Index()));
  ObjectPtr o = OpenIndex(d.Index());
  int32_t count = -1, hits = -1, found = -1;
  EXPECT_EQ(1, o->Search("anything", &count, &hits));
  EXPECT_EQ(0, count);
  EXPECT_EQ(0, hits);
  count = 10;
  EXPECT_EQ(1, o->SearchFirst("anything", &count, &found, &hits));
  EXPECT_EQ(0, found);
  uint32_t more = 10;
  EXPECT_EQ(1, o->SearchNext("anything", &more, &found, &hits));
  EXPECT_EQ(0u, more);
  ResultList list{nullptr, 3, 3};
  EXPECT_EQ(1, o->SearchToList(nullptr, "anything", &list, 1));
  EXPECT_EQ(0, list.count);
  EXPECT_EQ(1, o->SortResults(2));
}

}  // namespace
}  // namespace varnix_test

#include "platform/dynamic_library.h"

namespace varnix_test {
namespace {

TEST(Exports, LibraryOffersItsThreeFunctionsByName) {
  platform::DynamicLibrary library;
  const suite::Status loaded = library.Load(std::string(SUITE_BINARY_DIR) + "/bin/libVarnix.so");
  ASSERT_TRUE(loaded.ok()) << loaded.ToString();
  for (const char* name : {"CreateIndexObject", "DestroyIndexObject", "SetIndexProgressCallback", "GetResultScore"}) {
    EXPECT_NE(nullptr, library.Symbol(name)) << name;
  }
  // Internals stay hidden.
  EXPECT_EQ(nullptr, library.Symbol("_ZN6varnix7HashKeyEPKhm"));
  using Create = IndexObject* (*)(const char*, int32_t);
  using Destroy = void (*)(IndexObject*);
  auto create = reinterpret_cast<Create>(library.Symbol("CreateIndexObject"));
  auto destroy = reinterpret_cast<Destroy>(library.Symbol("DestroyIndexObject"));
  IndexObject* o = create("", 0);
  ASSERT_NE(nullptr, o);
  EXPECT_EQ(2, o->GetError());
  destroy(o);
}

}  // namespace
}  // namespace varnix_test
