// Growth of the word hash and the record hash through the engine: keys that
// all start at one slot fill its probe sequence until the table reports
// full, which grows it by half.
#include <gtest/gtest.h>

#include "index_reader.h"
#include "test_support.h"

namespace varnix_test {
namespace {

// Eight characters whose two halves agree in their first two bytes: the
// low 16 bits of the hash are 0, so every such key starts at slot 0 of a
// table of 0x10000 or 0x4000 slots.
std::string CollidingKey(int i) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string k = "qz??qz??";
  int at[] = {2, 3, 6, 7};
  for (int p : at) {
    k[p] = kChars[i % 36];
    i /= 36;
  }
  return k;
}

TEST(HashGrowth, RecordHashGrowsAndDropsRemovedRecords) {
  ScratchDir d;
  ObjectPtr o = CreateIndex(d.Index());
  ASSERT_TRUE(o);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(1, PutRecord(o.get(), CollidingKey(i), 5));
  for (int i = 0; i < 10; ++i) ASSERT_EQ(1, o->RemoveRecord(CollidingKey(i).data(), 8));
  // Before growth a removed record is still in the hash and can come back.
  ASSERT_EQ(1, o->RestoreRecord(CollidingKey(9).data(), 8, 5));
  for (int i = 100; i < 4000; ++i) ASSERT_EQ(1, PutRecord(o.get(), CollidingKey(i), 5)) << i;
  ASSERT_EQ(1, o->CloseIndex());
  std::vector<unsigned char> h = ReadBytes(d.Index() + "/000.STS");
  EXPECT_EQ(0x6000u, U32At(h, 584));
  EXPECT_EQ(0x6000u * 4, FileSize(d.Index() + "/000.RHS"));

  o = OpenIndex(d.Index());
  ASSERT_TRUE(o);
  int32_t slot = 0;
  for (int i = 9; i < 4000; ++i) ASSERT_EQ(1, o->FindRecord(CollidingKey(i).data(), 8, &slot)) << i;
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(0, o->FindRecord(CollidingKey(i).data(), 8, &slot));
    // Not inserted again at growth: it cannot be restored any more.
    EXPECT_EQ(0, o->RestoreRecord(CollidingKey(i).data(), 8, 5));
  }
  EXPECT_EQ(4000, o->Records());
  EXPECT_EQ(9, o->Removed());
}

TEST(HashGrowth, WordHashGrowsAndFindsEveryWordAgain) {
  ScratchDir d;
  ObjectPtr o = CreateIndex(d.Index());
  ASSERT_TRUE(o);
  constexpr int kWords = 12000;
  ASSERT_EQ(1, PutRecord(o.get(), "/r1"));
  for (int i = 0; i < kWords; ++i) ASSERT_EQ(1, PutWord(o.get(), CollidingKey(i), i)) << i;
  ASSERT_EQ(1, o->CloseIndex());
  EXPECT_EQ(0x18000u, U32At(ReadBytes(d.Index() + "/000.STS"), 580));
  EXPECT_EQ(0x18000u * 4, FileSize(d.Index() + "/000.WHS"));

  // A second pass puts every word again: each must be found, not added.
  o = OpenIndex(d.Index());
  ASSERT_TRUE(o);
  ASSERT_EQ(1, PutRecord(o.get(), "/r2"));
  for (int i = 0; i < kWords; ++i) ASSERT_EQ(1, PutWord(o.get(), CollidingKey(i), i));
  ASSERT_EQ(1, o->CloseIndex());
  IndexDump dump = ReadIndex(d.Index() + "/");
  EXPECT_EQ(static_cast<uint32_t>(kWords), U32At(dump.header, 576));
  ASSERT_EQ(static_cast<size_t>(kWords), dump.words.size());
  for (int i = 0; i < kWords; i += 997) EXPECT_EQ(2u, dump.words[CollidingKey(i)].count);
}

}  // namespace
}  // namespace varnix_test
