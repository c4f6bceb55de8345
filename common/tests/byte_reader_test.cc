#include "common/byte_reader.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(ByteReader, ReadsBothByteOrdersAndStopsAtTheEnd) {
  const unsigned char data[] = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFE, 0x80};
  common::ByteReader r(data, sizeof data);
  uint32_t le = 0;
  ASSERT_TRUE(r.ReadU32Le(&le));
  EXPECT_EQ(le, 0x04030201u);
  uint16_t be = 0;
  ASSERT_TRUE(r.ReadU16Be(&be));
  EXPECT_EQ(be, 0xFFFEu);
  uint32_t tooFar = 7;
  EXPECT_FALSE(r.ReadU32Le(&tooFar));  // one byte left
  EXPECT_EQ(tooFar, 7u);                // output untouched
  EXPECT_TRUE(r.Failed());
  uint8_t last = 0;
  ASSERT_TRUE(r.ReadU8(&last));  // a failed read does not move the cursor
  EXPECT_EQ(last, 0x80);
}

TEST(ByteReader, RangeChecksDoNotWrap) {
  const unsigned char data[16] = {};
  common::ByteReader r(data, sizeof data);
  EXPECT_TRUE(r.Contains(0, 16));
  EXPECT_TRUE(r.Contains(16, 0));
  EXPECT_FALSE(r.Contains(1, 16));
  EXPECT_FALSE(r.Contains(8, UINT64_MAX - 4));  // offset + length wraps
  EXPECT_FALSE(r.Contains(UINT64_MAX, 1));
  common::ByteReader sub;
  EXPECT_FALSE(r.SubReader(4, UINT64_MAX, &sub));
  ASSERT_TRUE(r.SubReader(4, 8, &sub));
  EXPECT_EQ(sub.Size(), 8u);
  EXPECT_FALSE(r.Seek(17));
  uint32_t v;
  EXPECT_FALSE(r.PeekU32LeAt(13, &v));
  EXPECT_TRUE(r.PeekU32LeAt(12, &v));
}

TEST(ByteReader, PeekAtAnOffsetLeavesTheCursorAndTheOutputAlone) {
  const unsigned char data[] = {0x11, 0x22, 0x33};
  common::ByteReader r(data, sizeof data);
  ASSERT_TRUE(r.Skip(1));
  uint8_t b = 0;
  ASSERT_TRUE(r.PeekU8At(2, &b));
  EXPECT_EQ(b, 0x33);
  ASSERT_TRUE(r.PeekU8At(0, &b));  // before the cursor too
  EXPECT_EQ(b, 0x11);
  b = 7;
  EXPECT_FALSE(r.PeekU8At(3, &b));
  EXPECT_FALSE(r.PeekU8At(UINT64_MAX, &b));
  EXPECT_EQ(b, 7);
  EXPECT_FALSE(r.Failed());  // peeks do not set the sticky flag
  EXPECT_EQ(r.Position(), 1u);
}

}  // namespace
