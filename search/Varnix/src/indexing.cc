// Putting records, words and fields into a segment; postings go to the
// per-bucket buffers and from there to spill files (spill_record.h).
#include <cerrno>
#include <cstring>

#include "common/byte_order.h"
#include "error_codes.h"
#include "log_file.h"
#include "platform/file.h"
#include "platform/file_info.h"
#include "segment.h"
#include "spill_record.h"

namespace varnix {

using common::LoadU32Le;
using common::StoreU16Le;
using common::StoreU32Le;

namespace {

constexpr unsigned char kDateWord[] = "<DATE>";
constexpr size_t kDateWordLength = 6;

bool IsDateWord(const unsigned char* w, size_t n) { return n == 10 && w[2] == '/' && w[5] == '/'; }

// Positions are unsigned 32-bit; a new index's last position 0xFFFFFFFF
// stands for "before 0".
int64_t AsOrdered(uint32_t position) { return position == kNewIndexLastPosition ? -1 : position; }

}  // namespace

int IndexSegment::StartIndexing() {
  if (indexing_) return kNoError;
  auto state = std::make_unique<IndexingState>();
  state->buffers.assign(static_cast<size_t>(kBuckets) * kPostingBufferSize, 0);
  state->firstPosition = header_.lastPosition;
  state->startZoneCode = header_.zoneCode;
  state->postingSize = PostingSize(header_.zoneCode);
  state->postingsMergedBefore = postingsInFiles_ != 0;
  for (int b = 0; b < kBuckets; ++b) {
    state->buckets[b].initialPostings = header_.bucketPostings[b];
    state->buckets[b].lastPosition = header_.lastPosition;
  }
  indexing_ = std::move(state);
  cancel_ = false;
  return kNoError;
}

bool IndexSegment::IsRecordEntryUsable(uint32_t chunk, uint32_t offset, size_t* length) const {
  EntryView e;
  if (!ReadRecord(chunk, offset, &e)) return false;
  *length = e.length;
  return true;
}

unsigned char* IndexSegment::MutableRecordEntry(uint32_t chunk, uint32_t offset) {
  size_t n;
  if (!MayWrite() || !IsRecordEntryUsable(chunk, offset, &n) || !BeginChange()) return nullptr;
  IndexFile& file = *chunks_[chunk];
  if (safeUpdate_ && chunk < chunksAtOpen_ && file.WorkingCopy().empty()) {
    // An older chunk of a safe update is copied when first changed.
    if (int err = file.StartWorkingCopy(WorkingCopyPath(kExtRecordChunk, static_cast<int>(chunk)))) {
      LogFailure(err, file.Path());
      error = kErrorResources;
      writeFailed_ = true;
      return nullptr;
    }
  }
  return file.MutableData() + offset;
}

bool IndexSegment::MarkRemoved(uint32_t chunk, uint32_t offset, bool removed) {
  unsigned char* p = MutableRecordEntry(chunk, offset);
  if (!p) return false;
  uint16_t bits = common::LoadU16Le(p + kRecordLengthOffset);
  bool was = (bits & kRecordRemovedBit) != 0;
  if (was == removed) return false;
  StoreU16Le(p + kRecordLengthOffset, removed ? bits | kRecordRemovedBit : bits & kRecordLengthMask);
  ++recordChanges_;
  if (removed) {
    ++header_.removed;
  } else if (header_.removed) {
    --header_.removed;
  }
  return true;
}

int32_t IndexSegment::PutRecord(const unsigned char* name, uint16_t length, int32_t stamp, uint32_t size) {
  if (!MayWrite()) {
    error = kErrorBadArgument;
    return 0;
  }
  if (!BeginChange()) return 0;
  RecordLookup found = FindOrGrowRecord(name, length, false);
  if (found.outcome == ProbeOutcome::kFull) return 0;
  bool markedOld = false;
  if (found.outcome == ProbeOutcome::kFound) {
    EntryView old;
    ReadRecord(found.chunk, found.offset, &old);
    if (static_cast<int32_t>(old.second) == stamp) {
      MarkRemoved(found.chunk, found.offset, false);
      error = kErrorDuplicate;
      return 0;
    }
    markedOld = MarkRemoved(found.chunk, found.offset, true);
  }
  auto undo = [&] {
    if (markedOld) MarkRemoved(found.chunk, found.offset, false);
    return 0;
  };
  if (StartIndexing() != kNoError) {
    error = kErrorResources;
    return undo();
  }

  uint32_t chunk = ChunkCount() - 1;
  uint64_t needed = static_cast<uint64_t>(header_.chunkUsed[chunk]) + kRecordEntryHead + length;
  IndexFile* file = chunks_[chunk].get();
  if (!file->IsOpen() || needed > file->Size()) {
    uint64_t grown = kRecordChunkStep * (needed / kRecordChunkStep + 1);
    if (grown <= kRecordChunkLimit) {
      int err = file->IsOpen() ? file->Remap(grown)
                               : file->OpenForWriting(FilePath(kExtRecordChunk, static_cast<int>(chunk)), grown,
                                                      true, 0, "");
      if (err) {
        LogFailure(err, file->Path());
        error = kErrorResources;
        return undo();
      }
    } else {
      if (chunk + 1 >= kMaxChunks) {
        error = kErrorResources;
        return undo();
      }
      auto next = std::make_unique<IndexFile>();
      ++chunk;
      int err = next->OpenForWriting(FilePath(kExtRecordChunk, static_cast<int>(chunk)), kRecordChunkStep, true, 0, "");
      if (err) {
        LogFailure(err, next->Path());
        error = kErrorResources;
        return undo();
      }
      header_.chunkUsed[chunk] = 0;
      chunks_.push_back(std::move(next));
      file = chunks_[chunk].get();
    }
  }

  uint32_t offset = header_.chunkUsed[chunk];
  ++header_.lastPosition;
  uint32_t start = header_.lastPosition;
  unsigned char* p = file->MutableData() + offset;
  StoreU32Le(p + kRecordStartOffset, start ^ header_.positionKey);
  StoreU32Le(p + kRecordStampOffset, static_cast<uint32_t>(stamp));
  StoreU16Le(p + kRecordLengthOffset, length);
  if (length) std::memcpy(p + kRecordEntryHead, name, length);
  // The slot of an older entry of the same name (now removed) passes to the
  // new one, so lookups find the newest.
  SetSlot(recordHash_, found.slot, chunk << 24 | offset);
  ++header_.records;
  header_.chunkUsed[chunk] += kRecordEntryHead + length;
  ++recordChanges_;
  header_.recordSizeTotal += size;
  indexing_->haveRecord = true;
  indexing_->recordStart = start;
  return 1;
}

int IndexSegment::EnsureWordTableRoom(int bucket, uint32_t extra) {
  IndexFile& table = wordTables_[bucket];
  uint64_t needed = static_cast<uint64_t>(header_.wordTableUsed[bucket]) + extra;
  // Word entries are addressed by 24-bit offsets.
  if (needed > kOffsetMask) return kErrorResources;
  if (needed <= table.Size()) return kNoError;
  uint64_t grown = static_cast<uint64_t>(kWordTableStep) * (needed / kWordTableStep + 1);
  if (int err = table.Remap(grown)) {
    LogFailure(err, table.Path());
    return kErrorResources;
  }
  return kNoError;
}

int IndexSegment::ChooseBucket(const unsigned char* word, size_t length) {
  if (IsDateWord(word, length)) return kDateBucket;
  uint32_t cursor = header_.bucketCursor;
  uint32_t limit = cursor < kBuckets ? header_.bucketPostings[cursor] : UINT32_MAX;
  uint32_t start = cursor + 1 < kBuckets ? cursor + 1 : 0;
  for (uint32_t i = 0; i < kBuckets; ++i) {
    uint32_t b = (start + i) % kBuckets;
    if (header_.bucketPostings[b] <= limit) {
      header_.bucketCursor = b;
      return static_cast<int>(b);
    }
  }
  return static_cast<int>(start);
}

int32_t IndexSegment::AddStopWord(const unsigned char* word, size_t length, uint32_t slot) {
  int bucket = static_cast<int>(length);
  // The stop block must stay at the head of its table: once a bucket holds
  // ordinary words no stop word of that length can be added any more.
  if (bucket >= kBuckets || header_.wordTableUsed[bucket] != stopSize_[bucket]) return 0;
  uint32_t extra = static_cast<uint32_t>(stopSize_[bucket] ? length : kWordEntryHead + length);
  if (int code = EnsureWordTableRoom(bucket, extra)) {
    error = code;
    return 0;
  }
  unsigned char* table = wordTables_[bucket].MutableData();
  uint32_t textAt;
  if (stopSize_[bucket] == 0) {
    StoreU32Le(table, static_cast<uint32_t>(kWordEntryHead + length));
    StoreU32Le(table + 4, 0);
    table[8] = 0;
    textAt = kWordEntryHead;
  } else {
    textAt = stopSize_[bucket];
  }
  std::memcpy(table + textAt, word, length);
  stopSize_[bucket] = textAt + static_cast<uint32_t>(length);
  StoreU32Le(table, stopSize_[bucket]);
  header_.wordTableUsed[bucket] = stopSize_[bucket];
  SetWordSlot(slot, static_cast<uint32_t>(bucket) << 24 | (textAt - static_cast<uint32_t>(kWordEntryHead)), word, length);
  ++header_.distinctWords;
  return 1;
}

int IndexSegment::FlushSpillBuffer(int bucket) {
  BucketSpill& s = indexing_->buckets[bucket];
  if (s.fill == 0) return kNoError;
  if (!s.file.IsOpen()) {
    if (s.nextFile == 0) {
      int err = platform::MakeDirectory(SpillDirectory(bucket)).systemError();
      // One that exists must be a directory of its own, not a link that
      // would take the spill files elsewhere.
      platform::FileInfo info;
      if (err == EEXIST) {
        err = platform::GetLinkInfo(SpillDirectory(bucket), &info).systemError();
        if (!err && info.kind != platform::FileKind::kDirectory) err = ENOTDIR;
      }
      if (err) {
        LogFailure(err, SpillDirectory(bucket));
        return kErrorResources;
      }
    }
    std::string path = SpillPath(bucket, s.nextFile);
    if (int err = platform::File::Create(path, &s.file).systemError()) {
      LogFailure(err, path);
      return kErrorResources;
    }
    ++s.nextFile;
    s.buffersInFile = 0;
  }
  const unsigned char* buffer = indexing_->buffers.data() + static_cast<size_t>(bucket) * kPostingBufferSize;
  if (int err = s.file.Write(buffer, s.fill).systemError()) {
    LogFailure(err, SpillPath(bucket, s.nextFile - 1));
    return kErrorResources;
  }
  s.fill = 0;
  if (++s.buffersInFile == kBuffersPerSpillFile) s.file.Close();
  return kNoError;
}

int IndexSegment::AppendSpill(int bucket, const unsigned char* record, size_t length) {
  BucketSpill& s = indexing_->buckets[bucket];
  if (s.fill + length > kPostingBufferSize) {
    if (int code = FlushSpillBuffer(bucket)) return code;
  }
  std::memcpy(indexing_->buffers.data() + static_cast<size_t>(bucket) * kPostingBufferSize + s.fill, record, length);
  s.fill += static_cast<uint32_t>(length);
  ++s.recordsWritten;
  return kNoError;
}

int IndexSegment::GrowZoneWidth(uint32_t zone) {
  while (zone > LargestZone(header_.zoneCode)) {
    if (header_.zoneCode >= 2) return kErrorBadArgument;
    int growth = static_cast<int>(header_.zoneCode - indexing_->startZoneCode);
    for (int b = 0; b < kBuckets; ++b) {
      indexing_->buckets[b].zoneGrowthAt[growth] = indexing_->buckets[b].recordsWritten;
    }
    ++header_.zoneCode;
    indexing_->postingSize = PostingSize(header_.zoneCode);
  }
  return kNoError;
}

int32_t IndexSegment::PutWord(const unsigned char* given, uint8_t length, int32_t position, int32_t zone) {
  if (!MayWrite()) {
    error = kErrorBadArgument;
    return 0;
  }
  if (length == 0) return 0;
  if (!BeginChange()) return 0;
  unsigned char word[256];
  bool special = given[0] == '/' || given[0] == '<';
  if (special) {
    std::memcpy(word, given, length);
  } else {
    for (size_t i = 0; i < length; ++i) word[i] = given[i] == '/' ? '/' : charTable_[given[i]];
  }
  bool haveRecord = indexing_ && indexing_->haveRecord;

  // "<DATE>" carries, once per new date word, the word table offset of that
  // date word in the date bucket.
  uint32_t value = 0;
  bool isDateMarker = length == kDateWordLength && std::memcmp(word, kDateWord, kDateWordLength) == 0;
  if (isDateMarker) {
    if (!haveRecord || indexing_->pendingDateOffset < 0) return 1;
    value = static_cast<uint32_t>(indexing_->pendingDateOffset);
    indexing_->pendingDateOffset = -1;
  }

  WordLookup w = FindOrGrowWord(word, length);
  if (w.outcome == ProbeOutcome::kFull) return 0;
  if (w.outcome == ProbeOutcome::kFound && w.stopWord) return 1;
  if (!haveRecord) {
    // Before the first record only new words count: they become stop words.
    // A word that is already indexed stays an ordinary word.
    if (w.outcome == ProbeOutcome::kFound || word[0] == '/') return w.outcome == ProbeOutcome::kFound ? 1 : 0;
    return AddStopWord(word, length, w.slot);
  }

  // Zone first: a failure must leave no trace of the word.
  uint32_t zoneValue = static_cast<uint32_t>(zone);
  if (!special && zoneValue > LargestZone(header_.zoneCode)) {
    if (!indexing_->postingsMergedBefore) {
      if (int code = GrowZoneWidth(zoneValue)) {
        error = code;
        return 0;
      }
    }
    zoneValue &= LargestZone(header_.zoneCode);
  }

  int bucket;
  uint32_t offset;
  if (w.outcome == ProbeOutcome::kFound) {
    bucket = w.bucket;
    offset = w.offset;
    unsigned char* entry = wordTables_[bucket].MutableData() + offset;
    StoreU32Le(entry + kWordCountOffset, LoadU32Le(entry + kWordCountOffset) + 1);
  } else {
    bucket = ChooseBucket(word, length);
    if (int code = EnsureWordTableRoom(bucket, kWordEntryHead + length)) {
      error = code;
      return 0;
    }
    offset = header_.wordTableUsed[bucket];
    unsigned char* entry = wordTables_[bucket].MutableData() + offset;
    StoreU32Le(entry + kWordFirstOffset, kNoPosting);
    StoreU32Le(entry + kWordCountOffset, 1);
    entry[kWordLengthOffset] = length;
    std::memcpy(entry + kWordEntryHead, word, length);
    SetWordSlot(w.slot, static_cast<uint32_t>(bucket) << 24 | offset, word, length);
    header_.wordTableUsed[bucket] += kWordEntryHead + length;
    ++header_.distinctWords;
    if (bucket == kDateBucket && IsDateWord(word, length)) indexing_->pendingDateOffset = offset;
  }

  ++header_.bucketPostings[bucket];
  header_.wordLengthTotal += length;
  BucketSpill& s = indexing_->buckets[bucket];
  SpillRecord record;
  record.wordOffset = offset;
  if (special) {
    record.absolute = true;
    record.value = isDateMarker ? value
                   : fieldStartForWords_ >= 0
                       ? static_cast<uint32_t>(fieldStartForWords_) + static_cast<uint32_t>(position)
                       : indexing_->recordStart + static_cast<uint32_t>(position);
  } else {
    uint32_t absolute = indexing_->recordStart + static_cast<uint32_t>(position);
    if (AsOrdered(absolute) > AsOrdered(header_.lastPosition)) header_.lastPosition = absolute;
    record.value = absolute - s.lastPosition;
    s.lastPosition = absolute;
    record.zoneWidth = header_.zoneCode;
    record.zone = zoneValue;
  }
  unsigned char bytes[kMaxSpillRecordSize];
  size_t size = EncodeSpillRecord(record, bytes);
  if (int code = AppendSpill(bucket, bytes, size)) {
    // The word's count already includes this posting.
    error = code;
    writeFailed_ = true;
    return 0;
  }
  return 1;
}

int32_t IndexSegment::PutField(const unsigned char* path, uint16_t length) {
  if (!MayWrite()) {
    error = kErrorBadArgument;
    return 0;
  }
  if (length == 0) return 0;
  if (!BeginChange()) return 0;
  RecordLookup found = FindOrGrowRecord(path, length, true);
  if (found.outcome == ProbeOutcome::kFull) return 0;
  if (found.outcome == ProbeOutcome::kFound) {
    EntryView e;
    return ReadField(found.offset, &e) ? static_cast<int32_t>(e.second) : 0;
  }
  if (!indexing_ || !indexing_->haveRecord) return 0;
  // Field numbers are zones: once postings are in the files the zone width
  // is fixed and the numbers must fit it.
  if (postingsInFiles_ != 0 && header_.fields >= LargestZone(header_.zoneCode)) return 0;

  uint64_t needed = static_cast<uint64_t>(header_.fieldTableUsed) + kFieldEntryHead + length;
  if (needed > ~kFieldSlotMark) {
    error = kErrorResources;
    return 0;
  }
  if (!fieldTable_.IsOpen() || needed > fieldTable_.Size()) {
    uint64_t grown = static_cast<uint64_t>(kFieldTableStep) * (needed / kFieldTableStep + 1);
    int err = fieldTable_.IsOpen() ? fieldTable_.Remap(grown)
                                   : fieldTable_.OpenForWriting(FilePath(kExtFieldTable, 0), grown, false, 0, "");
    if (err == ENOENT) err = fieldTable_.OpenForWriting(FilePath(kExtFieldTable, 0), grown, true, 0, "");
    if (err) {
      LogFailure(err, FilePath(kExtFieldTable, 0));
      error = kErrorResources;
      return 0;
    }
  }
  uint32_t offset = header_.fieldTableUsed;
  uint32_t start = header_.fieldPositionCounter;
  uint32_t number = header_.fields + 1;
  unsigned char* p = fieldTable_.MutableData() + offset;
  StoreU32Le(p, start ^ header_.positionKey);
  StoreU32Le(p + kFieldNumberOffset, number);
  StoreU16Le(p + kFieldLengthOffset, length);
  std::memcpy(p + kFieldEntryHead, path, length);
  SetSlot(recordHash_, found.slot, kFieldSlotMark | offset);
  header_.fieldTableUsed += kFieldEntryHead + length;
  header_.fields = number;

  // Each segment, with its leading '/', is a word of the field position space.
  uint32_t segments = 0;
  fieldStartForWords_ = start;
  for (size_t begin = 0; begin < length;) {
    size_t end = begin + 1;
    while (end < length && path[end] != '/') ++end;
    size_t n = end - begin;
    if (n <= 255) PutWord(path + begin, static_cast<uint8_t>(n), static_cast<int32_t>(segments), 0);
    ++segments;
    begin = end;
  }
  fieldStartForWords_ = -1;
  header_.fieldPositionCounter += segments;
  return error == kNoError ? static_cast<int32_t>(number) : 0;
}

}  // namespace varnix
