// One posting in a bucket's buffer or spill file (little-endian):
//
//   u32  word reference: the word entry's byte offset in the bucket's word
//        table in the low 24 bits; the position delta in the top 8 bits
//        when it is 1..255, else 0
//   u16  the delta when it is 256..65535, else 0       (ordinary words, delta
//                                                       not in 1..255)
//   u32  the delta (0 or above 65535)                  (ordinary words, when
//        or the absolute value ('/' and '<' words)      the u16 is 0; always
//                                                       for '/' and '<' words)
//   u8 / u16  the zone, when the zone width code is 1 or 2 (ordinary words)
//
// The delta is the position minus the last position put into the same
// bucket (modulo 2^32). Whether a record carries an absolute value follows
// from the first byte of its word ('/' or '<').
//
// The writer (indexing) and the reader (the merge) both go through this
// file, so the two sides of the format cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/byte_order.h"
#include "common/byte_reader.h"

namespace varnix {

inline constexpr size_t kMaxSpillRecordSize = 12;

struct SpillRecord {
  uint32_t wordOffset = 0;
  bool absolute = false;   // '/' and '<' words
  uint32_t value = 0;      // delta, or the absolute value
  uint32_t zoneWidth = 0;  // zone width code in force (ordinary words)
  uint32_t zone = 0;
};

inline size_t EncodeSpillRecord(const SpillRecord& r, unsigned char* out) {
  uint32_t ref = r.wordOffset & 0x00FFFFFFu;
  size_t n = 4;
  if (r.absolute) {
    common::StoreU32Le(out, ref);
    common::StoreU32Le(out + 4, r.value);
    return 8;
  }
  if (r.value >= 1 && r.value <= 255) {
    common::StoreU32Le(out, ref | r.value << 24);
  } else if (r.value >= 256 && r.value <= 0xFFFF) {
    common::StoreU32Le(out, ref);
    common::StoreU16Le(out + 4, static_cast<uint16_t>(r.value));
    n = 6;
  } else {
    common::StoreU32Le(out, ref);
    common::StoreU16Le(out + 4, 0);
    common::StoreU32Le(out + 6, r.value);
    n = 10;
  }
  if (r.zoneWidth == 1) {
    out[n++] = static_cast<unsigned char>(r.zone);
  } else if (r.zoneWidth == 2) {
    common::StoreU16Le(out + n, static_cast<uint16_t>(r.zone));
    n += 2;
  }
  return n;
}

// Reads one record. The spill file is the engine's own, but it lives on disk
// between the write and the merge, so every length is checked.
// `wordIsAbsolute(wordOffset, &absolute)` checks the reference against the
// bucket's word table and says whether it names a '/' or '<' word; it returns
// false when the reference names no word. `zoneWidth` is the zone width code
// in force for this record (ordinary words only; a width beyond 2 is skipped
// and reads as zone 0). False for a truncated or unusable record.
template <typename WordIsAbsolute>
bool DecodeSpillRecord(common::ByteReader& in, uint32_t zoneWidth, WordIsAbsolute wordIsAbsolute,
                       SpillRecord* out) {
  uint32_t ref;
  if (!in.ReadU32Le(&ref)) return false;
  SpillRecord r;
  r.wordOffset = ref & 0x00FFFFFFu;
  if (!wordIsAbsolute(r.wordOffset, &r.absolute)) return false;
  if (r.absolute) {
    if (!in.ReadU32Le(&r.value)) return false;
    *out = r;
    return true;
  }
  r.value = ref >> 24;
  if (r.value == 0) {
    uint16_t small;
    if (!in.ReadU16Le(&small)) return false;
    r.value = small;
    if (r.value == 0 && !in.ReadU32Le(&r.value)) return false;
  }
  r.zoneWidth = zoneWidth;
  if (zoneWidth == 1) {
    uint8_t zone;
    if (!in.ReadU8(&zone)) return false;
    r.zone = zone;
  } else if (zoneWidth == 2) {
    uint16_t zone;
    if (!in.ReadU16Le(&zone)) return false;
    r.zone = zone;
  } else if (!in.Skip(zoneWidth)) {
    return false;
  }
  *out = r;
  return true;
}

}  // namespace varnix
