/*
 * Rebuilds an IndexDump from an index directory by reading its files as raw bytes, with none of
 * the engine's reading code. The header gives the zone width code, the key and the bytes used in
 * each word table, record chunk and the field table. Word entries and any stop block come from
 * each bucket's table, their postings from the matching posting file, then records and fields are
 * decoded with their positions un-XORed. Only the used byte counts are read, so bytes past them
 * are ignored.
 */
#include "index_reader.h"

#include <cstdio>

#include "test_support.h"

namespace varnix_test {
namespace {

// Gives names like "003.WTB"; `dir` must already end in a separator, as the tests' "/" does.
std::string Name(const std::string& dir, int n, const char* ext) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d.%s", n, ext);
  return dir + buf;
}

// A file the engine has not made (a bucket that never held a word) reads
// as empty.
std::vector<unsigned char> ReadIfPresent(const std::string& path) {
  return Exists(path) ? ReadBytes(path) : std::vector<unsigned char>();
}

}  // namespace

IndexDump ReadIndex(const std::string& dir) {
  IndexDump d;
  d.header = ReadIfPresent(dir + "000.STS");
  // A header of any other size leaves every other part of the dump empty.
  if (d.header.size() != 1616) return d;
  d.zoneCode = U32At(d.header, 0);
  d.key = U32At(d.header, 572);
  // Zone width code 0 gives 4-byte postings, 1 adds a byte zone and 2 a 16-bit zone.
  const uint32_t postingSize = d.zoneCode + 4;
  for (int b = 0; b < 128; ++b) {
    uint32_t used = U32At(d.header, 588 + 4 * b);
    std::vector<unsigned char> table = ReadIfPresent(Name(dir, b, "WTB"));
    std::vector<unsigned char> postings = ReadIfPresent(Name(dir, b, "ENT"));
    if (table.size() < used) continue;
    uint32_t off = 0;
    // A stop block has a zero count and a size above 9 and within the used bytes; bucket b packs
    // stop words of exactly b bytes after its 9-byte head.
    if (used >= 9 && U32At(table, 4) == 0 && U32At(table, 0) <= used && U32At(table, 0) > 9) {
      uint32_t size = U32At(table, 0);
      for (uint32_t at = 9; at + b <= size; at += b) {
        d.stopWords[b].emplace_back(reinterpret_cast<const char*>(table.data() + at), b);
      }
      off = size;
    }
    while (off + 9 <= used) {
      WordInfo w;
      w.bucket = b;
      w.offset = off;
      w.first = U32At(table, off);
      w.count = U32At(table, off + 4);
      uint8_t n = table[off + 8];
      std::string text(reinterpret_cast<const char*>(table.data() + off + 9), n);
      // A first index of 0xFFFFFFFF means the word has no postings; postings past the file's end
      // are dropped.
      for (uint32_t i = 0; i < w.count && w.first != 0xFFFFFFFF; ++i) {
        size_t at = (static_cast<size_t>(w.first) + i) * postingSize;
        if (at + postingSize > postings.size()) break;
        Posting p{U32At(postings, at), 0};
        if (postingSize == 5) p.zone = postings[at + 4];
        if (postingSize == 6) p.zone = U16At(postings, at + 4);
        w.postings.push_back(p);
      }
      d.words[text] = w;
      off += 9 + n;
    }
  }
  for (int c = 0; c < 128; ++c) {
    uint32_t used = U32At(d.header, 1100 + 4 * c);
    // Chunks are used in order, so the first one with no used bytes ends the scan.
    if (used == 0) break;
    std::vector<unsigned char> chunk = ReadIfPresent(Name(dir, c, "RTB"));
    for (uint32_t off = 0; off + 10 <= used && off + 10 <= chunk.size();) {
      // The length's top bit is the removed mark; the low 15 bits are the name length.
      uint16_t bits = U16At(chunk, off + 8);
      uint16_t n = bits & 0x7FFF;
      d.records.push_back({U32At(chunk, off) ^ d.key, static_cast<int32_t>(U32At(chunk, off + 4)),
                           (bits & 0x8000) != 0, std::string(reinterpret_cast<const char*>(chunk.data() + off + 10), n)});
      off += 10 + n;
    }
  }
  uint32_t fieldsUsed = U32At(d.header, 1612);
  std::vector<unsigned char> fields = ReadIfPresent(dir + "000.TTB");
  for (uint32_t off = 0; off + 10 <= fieldsUsed && off + 10 <= fields.size();) {
    uint16_t n = U16At(fields, off + 8);
    d.fields.push_back({U32At(fields, off) ^ d.key, U32At(fields, off + 4),
                        std::string(reinterpret_cast<const char*>(fields.data() + off + 10), n)});
    off += 10 + n;
  }
  return d;
}

}  // namespace varnix_test
