// Lookups in the word hash and the record hash, and their growth.
#include <cstring>

#include "common/byte_order.h"
#include "error_codes.h"
#include "log_file.h"
#include "segment.h"

namespace varnix {

using common::LoadU16Le;
using common::LoadU32Le;

// Writes the value little-endian into four bytes at 4 × slot of the mapped hash. The caller keeps
// slot below the current slot count; the write is not checked against the mapping.
void IndexSegment::SetSlot(IndexFile& hash, uint32_t slot, uint32_t value) {
  common::StoreU32Le(hash.MutableData() + 4 * static_cast<size_t>(slot), value);
}

// Returns a default WordLookup when the word hash is not mapped or the key is empty. Otherwise it
// hashes the key and probes the slots, and the matches callback decides whether a slot holds this
// exact word.
WordLookup IndexSegment::LookupWord(const unsigned char* key, size_t length) const {
  WordLookup out;
  if (!wordHash_.IsOpen() || length == 0) return out;
  uint32_t slots = header_.wordHashSlots;
  // Tags are used only while the tag array has one byte per current slot. Before BuildWordTags
  // runs, every occupied slot is compared in full.
  const uint8_t* tags = wordTags_.size() == slots ? wordTags_.data() : nullptr;
  const uint8_t tag = tags ? KeyTag(key, length) : 0;
  auto matches = [&](uint32_t value, uint32_t slot) {
    // A slot whose tag is known and differs holds another word.
    if (tags && tags[slot] && tags[slot] != tag) return false;
    // A slot value packs the bucket in its top byte and the offset in the bits of kOffsetMask. For
    // example, 0x05000010 >> 24 gives bucket 5. A bucket at or past kBuckets cannot be read and
    // counts as no match.
    uint32_t bucket = value >> 24;
    uint32_t offset = value & kOffsetMask;
    if (bucket >= kBuckets) return false;
    EnsureWordTable(static_cast<int>(bucket));
    const unsigned char* table = wordTables_[bucket].Data();
    // A stop word is known by its place inside the stop block of the bucket
    // of its length; anywhere else the entry's own length byte must agree,
    // or a longer word that begins with the key would match.
    if (bucket == length && offset < stopSize_[bucket]) {
      // Stop words sit packed after the block head, so the last one that fits starts at stopSize −
      // kWordEntryHead − length. An offset past that would read beyond the block.
      if (offset > stopSize_[bucket] - kWordEntryHead - length) return false;
      return std::memcmp(table + offset + kWordEntryHead, key, length) == 0;
    }
    uint32_t used = WordTableUsed(static_cast<int>(bucket));
    // Testing offset > used first means used − offset cannot wrap. The entry's head and the key's
    // bytes must both lie inside the used part of the table.
    if (offset > used || used - offset < kWordEntryHead + length) return false;
    const unsigned char* entry = table + offset;
    // Cheapest tests first: most probes fail on the length or first byte.
    if (entry[kWordLengthOffset] != length || entry[kWordEntryHead] != key[0]) return false;
    return std::memcmp(entry + kWordEntryHead, key, length) == 0;
  };
  // The probe result tells kFound, kEmpty (the slot where the word would go) or kFull. A kFull
  // result makes FindOrGrowWord grow the hash.
  ProbeResult r = Probe(wordHash_.Data(), slots, HashKey(key, length), matches);
  out.outcome = r.outcome;
  out.slot = r.slot;
  if (r.outcome == ProbeOutcome::kFound) {
    out.bucket = static_cast<int>(r.value >> 24);
    out.offset = r.value & kOffsetMask;
    // This uses the same rule as the match: the found word lies in the stop block of the bucket
    // equal to its length.
    out.stopWord = out.bucket == static_cast<int>(length) && out.offset < stopSize_[out.bucket];
  }
  return out;
}

// ChunkUsed is the smaller of the header's used size and the mapped size. Both the head and the
// name must lie within it, or false is returned and out is left untouched.
bool IndexSegment::ReadRecord(uint32_t chunk, uint32_t offset, EntryView* out) const {
  uint32_t used = ChunkUsed(chunk);
  if (offset > used || used - offset < kRecordEntryHead) return false;
  const unsigned char* p = chunks_[chunk]->Data() + offset;
  uint16_t bits = LoadU16Le(p + kRecordLengthOffset);
  uint16_t n = bits & kRecordLengthMask;
  if (used - offset - kRecordEntryHead < n) return false;
  // Start positions are stored XORed with the index's position key, and XOR with the same key
  // restores them. For example, stored 0x1A with key 0x0F gives 0x15.
  out->start = LoadU32Le(p + kRecordStartOffset) ^ header_.positionKey;
  out->second = LoadU32Le(p + kRecordStampOffset);
  out->lengthBits = bits;
  out->name = reinterpret_cast<const char*>(p + kRecordEntryHead);
  out->length = n;
  out->removed = (bits & kRecordRemovedBit) != 0;
  return true;
}

// Field entries have no removed bit. Their whole 16-bit length field is the name length, so
// lengthBits equals length.
bool IndexSegment::ReadField(uint32_t offset, EntryView* out) const {
  uint32_t used = FieldTableUsed();
  if (offset > used || used - offset < kFieldEntryHead) return false;
  const unsigned char* p = fieldTable_.Data() + offset;
  uint16_t n = LoadU16Le(p + kFieldLengthOffset);
  if (used - offset - kFieldEntryHead < n) return false;
  out->start = LoadU32Le(p) ^ header_.positionKey;
  out->second = LoadU32Le(p + kFieldNumberOffset);
  out->lengthBits = n;
  out->name = reinterpret_cast<const char*>(p + kFieldEntryHead);
  out->length = n;
  out->removed = false;
  return true;
}

// Records and fields share the record hash. Slots carrying kFieldSlotMark belong to fields and
// never match a record name. A record slot packs its chunk in the top byte.
RecordLookup IndexSegment::LookupRecord(const unsigned char* name, size_t length) const {
  RecordLookup out;
  if (!recordHash_.IsOpen()) return out;
  auto matches = [&](uint32_t value, uint32_t) {
    if (value & kFieldSlotMark) return false;
    EntryView e;
    if (!ReadRecord(value >> 24, value & kOffsetMask, &e)) return false;
    return e.length == length && std::memcmp(e.name, name, length) == 0;
  };
  ProbeResult r = Probe(recordHash_.Data(), header_.recordHashSlots, HashKey(name, length), matches);
  out.outcome = r.outcome;
  out.slot = r.slot;
  out.chunk = r.value >> 24;
  out.offset = r.value & kOffsetMask;
  return out;
}

RecordLookup IndexSegment::LookupField(const unsigned char* path, size_t length) const {
  RecordLookup out;
  if (!recordHash_.IsOpen()) return out;
  auto matches = [&](uint32_t value, uint32_t) {
    if (!(value & kFieldSlotMark)) return false;
    EntryView e;
    if (!ReadField(value & ~kFieldSlotMark, &e)) return false;
    return e.length == length && std::memcmp(e.name, path, length) == 0;
  };
  ProbeResult r = Probe(recordHash_.Data(), header_.recordHashSlots, HashKey(path, length), matches);
  out.outcome = r.outcome;
  out.slot = r.slot;
  out.offset = r.value & ~kFieldSlotMark;
  return out;
}

// The tag byte is updated only while the tag array matches the slot count. This keeps the tags in
// step with the slots that LookupWord reads.
void IndexSegment::SetWordSlot(uint32_t slot, uint32_t value, const unsigned char* key, size_t length) {
  SetSlot(wordHash_, slot, value);
  if (wordTags_.size() == header_.wordHashSlots) wordTags_[slot] = KeyTag(key, length);
}

void IndexSegment::BuildWordTags() {
  uint32_t slots = header_.wordHashSlots;
  wordTags_.assign(slots, 0);
  const unsigned char* hash = wordHash_.Data();
  for (uint32_t slot = 0; slot < slots; ++slot) {
    uint32_t value = common::LoadU32Le(hash + 4 * static_cast<size_t>(slot));
    uint32_t bucket = value >> 24;
    uint32_t offset = value & kOffsetMask;
    if (value == kEmptySlot || bucket >= kBuckets) continue;
    const unsigned char* table = wordTables_[bucket].Data();
    size_t n;
    // Only buckets above 0 can have a stop block; there, the word length is the bucket number.
    // Elsewhere the entry's length byte gives it, checked against the used size.
    if (bucket > 0 && offset < stopSize_[bucket]) {
      n = bucket;
      if (offset > stopSize_[bucket] - kWordEntryHead - n) continue;
    } else {
      uint32_t used = WordTableUsed(static_cast<int>(bucket));
      if (offset > used || used - offset < kWordEntryHead) continue;
      n = table[offset + kWordLengthOffset];
      if (used - offset - kWordEntryHead < n) continue;
    }
    // Tag 0 (unknown) stays wherever the entry cannot be read.
    wordTags_[slot] = KeyTag(table + offset + kWordEntryHead, n);
  }
}

// Tags are built the first time the hash is used for writing. If growth fails, the error is stored
// and the kFull result is returned, so callers must check the outcome.
WordLookup IndexSegment::FindOrGrowWord(const unsigned char* key, size_t length) {
  if (wordTags_.size() != header_.wordHashSlots) BuildWordTags();
  WordLookup r = LookupWord(key, length);
  while (r.outcome == ProbeOutcome::kFull) {
    if (int code = GrowWordHash()) {
      error = code;
      return r;
    }
    r = LookupWord(key, length);
  }
  return r;
}

RecordLookup IndexSegment::FindOrGrowRecord(const unsigned char* name, size_t length, bool field) {
  RecordLookup r = field ? LookupField(name, length) : LookupRecord(name, length);
  while (r.outcome == ProbeOutcome::kFull) {
    if (int code = GrowRecordHash()) {
      error = code;
      return r;
    }
    r = field ? LookupField(name, length) : LookupRecord(name, length);
  }
  return r;
}

// The slot contents are refilled from the word tables alone. Each word is reinserted: first the
// fixed-stride stop block, then the variable entries after it. Insert treats a word already found
// as placed, and only a full hash aborts the rebuild.
int IndexSegment::GrowWordHash() {
  uint32_t oldSlots = header_.wordHashSlots;
  uint32_t slots = GrownSlotCount(oldSlots);
  if (slots == 0) return kErrorResources;
  if (int err = wordHash_.Remap(static_cast<uint64_t>(slots) * 4)) {
    LogFailure(err, wordHash_.Path());
    return kErrorResources;
  }
  header_.wordHashSlots = slots;
  // Every byte is set to 0xFF, which empties all slots. The old slot values are gone, so the
  // tables are the only source for the rebuild.
  std::memset(wordHash_.MutableData(), 0xFF, static_cast<size_t>(slots) * 4);
  // All tags start as 0 (unknown) at the new size, so SetWordSlot fills each one as its word is
  // reinserted.
  wordTags_.assign(slots, 0);
  auto insert = [&](int bucket, uint32_t offset, const unsigned char* text, size_t n) {
    WordLookup r = LookupWord(text, n);
    if (r.outcome != ProbeOutcome::kEmpty) return r.outcome == ProbeOutcome::kFound;
    SetWordSlot(r.slot, static_cast<uint32_t>(bucket) << 24 | offset, text, n);
    return true;
  };
  for (int b = 0; b < kBuckets; ++b) {
    const unsigned char* table = wordTables_[b].Data();
    uint32_t stop = stopSize_[b];
    // Stop words are packed b bytes apart. The walk stops before a word that would pass the
    // block's end.
    for (uint32_t off = 0; b > 0 && off + kWordEntryHead + b <= stop; off += static_cast<uint32_t>(b)) {
      if (!insert(b, off, table + off + kWordEntryHead, static_cast<size_t>(b))) return HashRebuildFailed();
    }
    uint32_t used = WordTableUsed(b);
    // A zero length byte, or an entry running past the used size, ends the walk for this bucket.
    for (uint32_t off = stop; off <= used && used - off >= kWordEntryHead;) {
      uint8_t n = table[off + kWordLengthOffset];
      if (used - off - kWordEntryHead < n || n == 0) break;
      if (!insert(b, off, table + off + kWordEntryHead, n)) return HashRebuildFailed();
      off += kWordEntryHead + n;
    }
  }
  return kNoError;
}

// Fields are reinserted first, then the records of every chunk in order. Only a kEmpty outcome
// writes a slot, so a name already present keeps its first slot.
int IndexSegment::GrowRecordHash() {
  uint32_t slots = GrownSlotCount(header_.recordHashSlots);
  if (slots == 0) return kErrorResources;
  if (int err = recordHash_.Remap(static_cast<uint64_t>(slots) * 4)) {
    LogFailure(err, recordHash_.Path());
    return kErrorResources;
  }
  header_.recordHashSlots = slots;
  std::memset(recordHash_.MutableData(), 0xFF, static_cast<size_t>(slots) * 4);
  EntryView e;
  uint32_t fieldUsed = FieldTableUsed();
  for (uint32_t off = 0; ReadField(off, &e); off += kFieldEntryHead + e.length) {
    RecordLookup r = LookupField(reinterpret_cast<const unsigned char*>(e.name), e.length);
    if (r.outcome == ProbeOutcome::kFull) return HashRebuildFailed();
    if (r.outcome == ProbeOutcome::kEmpty) SetSlot(recordHash_, r.slot, kFieldSlotMark | off);
    // This stops once the next entry would start at or past the used size of the field table.
    if (off + kFieldEntryHead + e.length >= fieldUsed) break;
  }
  // Removed records are left out: only live names are found again.
  for (uint32_t c = 0; c < ChunkCount(); ++c) {
    for (uint32_t off = 0; ReadRecord(c, off, &e); off += kRecordEntryHead + e.length) {
      if (!e.removed) {
        RecordLookup r = LookupRecord(reinterpret_cast<const unsigned char*>(e.name), e.length);
        if (r.outcome == ProbeOutcome::kFull) return HashRebuildFailed();
        // The slot value packs the chunk into the top byte, the same way LookupRecord unpacks it.
        if (r.outcome == ProbeOutcome::kEmpty) SetSlot(recordHash_, r.slot, c << 24 | off);
      }
    }
  }
  return kNoError;
}

}  // namespace varnix
