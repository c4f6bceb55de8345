// The merge at the end of a write pass: the spill files of every bucket are
// read in order and their postings written into the bucket's posting file,
// where each word owns one contiguous range. Words keep the table order; the
// first word of a table owns the last range of the file.
#include <cerrno>
#include <cstring>
#include <new>

#include "common/byte_order.h"
#include "common/byte_reader.h"
#include "error_codes.h"
#include "log_file.h"
#include "segment.h"
#include "spill_record.h"

namespace varnix {

using common::LoadU32Le;
using common::StoreU16Le;
using common::StoreU32Le;

void IndexSegment::ReleaseIndexing() {
  if (!indexing_) return;
  for (auto& s : indexing_->buckets) s.file.Close();
  indexing_.reset();
}

int IndexSegment::MergePending() {
  if (!indexing_ || !writable_ || error != kNoError) return error;
  int code;
  try {
    code = Merge();
  } catch (const std::bad_alloc&) {
    code = kErrorResources;
  }
  ReleaseIndexing();
  if (code != kNoError) error = code;
  return code;
}

int IndexSegment::Merge() {
  if (indexing_->merged) return kNoError;
  indexing_->merged = true;
  ++mergeGeneration_;
  for (int b = 0; b < kBuckets; ++b) {
    if (int code = FlushSpillBuffer(b)) {
      writeFailed_ = true;
      return code;
    }
    indexing_->buckets[b].file.Close();
  }
  std::vector<unsigned char> readBuffer(kMergeReadBufferSize);
  int code = kNoError;
  int b = 0;
  for (; b < kBuckets && code == kNoError; ++b) {
    if (header_.bucketPostings[b] == indexing_->buckets[b].initialPostings) continue;
    code = MergeBucket(b, readBuffer);
    if (progress_) progress_(progressUser_, kProgressMerge, b);
    if (cancel_) {
      ++b;
      break;
    }
  }
  // A cancelled merge gives up the postings of the buckets it did not reach
  // and sets their words back to what the files hold.
  for (; code == kNoError && b < kBuckets; ++b) {
    if (header_.bucketPostings[b] != indexing_->buckets[b].initialPostings) DropUnmergedBucket(b);
  }
  postingsInFiles_ = 0;
  for (uint32_t count : header_.bucketPostings) postingsInFiles_ += count;
  if (code == kNoError) indexing_->haveRecord = false;
  // A merge that stopped half-way leaves tables and posting files that
  // disagree.
  if (code != kNoError) writeFailed_ = true;
  return code;
}

void IndexSegment::DropUnmergedBucket(int bucket) {
  BucketSpill& s = indexing_->buckets[bucket];
  for (int k = 0; k < s.nextFile; ++k) (void)platform::RemoveFile(SpillPath(bucket, k));
  (void)platform::RemoveDirectory(SpillDirectory(bucket));
  unsigned char* table = wordTables_[bucket].MutableData();
  uint32_t used = WordTableUsed(bucket);
  uint32_t previous = s.initialPostings;
  for (uint32_t off = stopSize_[bucket]; off <= used && used - off >= kWordEntryHead;) {
    uint8_t n = table[off + kWordLengthOffset];
    if (used - off - kWordEntryHead < n) break;
    uint32_t first = LoadU32Le(table + off);
    uint32_t count = 0;
    if (first != kNoPosting && first <= previous) {
      count = previous - first;
      previous = first;
    }
    StoreU32Le(table + off + kWordCountOffset, count);
    off += kWordEntryHead + n;
  }
  header_.bucketPostings[bucket] = s.initialPostings;
}

int IndexSegment::MergeBucket(int bucket, std::vector<unsigned char>& readBuffer) {
  BucketSpill& s = indexing_->buckets[bucket];
  const uint32_t postingSize = indexing_->postingSize;
  const uint32_t total = header_.bucketPostings[bucket];
  const uint32_t oldTotal = s.initialPostings;
  const uint64_t bytes = static_cast<uint64_t>(total) * postingSize;
  const uint64_t oldBytes = static_cast<uint64_t>(oldTotal) * postingSize;

  IndexFile postings;
  std::string path = FilePath(kExtPostings, bucket);
  int err;
  if (safeUpdate_ && oldTotal != 0) {
    // A safe update leaves the posting file as it is and merges into a
    // working copy (the one an earlier merge of this update made, if any).
    std::string copy = WorkingCopyPath(kExtPostings, bucket);
    err = postingCopy_[bucket] ? postings.OpenForWriting(copy, bytes, false, oldBytes, "")
                               : postings.OpenForWriting(path, bytes, false, oldBytes, copy);
    if (!err) {
      postingCopy_[bucket] = 1;
      postingCopySize_[bucket] = bytes ? bytes : 1;
    }
  } else {
    // No postings yet: nothing of the file is in use, so it is written as
    // it stands.
    err = postings.OpenForWriting(path, bytes, false, oldBytes, "");
    if (err == ENOENT && oldTotal == 0) err = postings.OpenForWriting(path, bytes, true, 0, "");
  }
  if (err == kFileTooShort) return kErrorBadArgument;
  if (err) {
    LogFailure(err, path);
    return kErrorResources;
  }
  unsigned char* file = postings.MutableData();

  // New layout: ranges from the end of the file downward in table order;
  // old postings move to the start of their word's new range. Moves only go
  // upward, and the first word's range is the highest, so walking the table
  // in order never overwrites postings not yet moved.
  unsigned char* table = wordTables_[bucket].MutableData();
  const uint32_t used = WordTableUsed(bucket);
  uint32_t previousFirst = oldTotal;
  uint32_t top = total;
  for (uint32_t off = stopSize_[bucket]; off < used;) {
    if (used - off < kWordEntryHead) return kErrorBadArgument;
    uint8_t n = table[off + kWordLengthOffset];
    if (used - off - kWordEntryHead < n) return kErrorBadArgument;
    uint32_t first = LoadU32Le(table + off);
    uint32_t count = LoadU32Le(table + off + kWordCountOffset);
    uint32_t old = 0;
    if (first != kNoPosting) {
      if (first > previousFirst) return kErrorBadArgument;
      old = previousFirst - first;
      previousFirst = first;
      if (old > count) return kErrorBadArgument;
    }
    if (count > top) return kErrorBadArgument;
    uint32_t start = top - count;
    if (old && start != first) {
      std::memmove(file + static_cast<uint64_t>(start) * postingSize, file + static_cast<uint64_t>(first) * postingSize,
                   static_cast<size_t>(old) * postingSize);
    }
    StoreU32Le(table + off, start);
    StoreU32Le(table + off + kWordCountOffset, old);
    top = start;
    off += kWordEntryHead + n;
  }
  if (top != 0) return kErrorBadArgument;

  uint32_t running = indexing_->firstPosition;
  uint64_t recordIndex = 0;
  int code = kNoError;
  for (int k = 0; k < s.nextFile && code == kNoError; ++k) {
    std::string spillPath = SpillPath(bucket, k);
    platform::File spill;
    long long size = -1;
    if ((err = platform::File::OpenForReading(spillPath, &spill).systemError()) == 0) {
      size_t got = 0;
      err = spill.ReadFully(readBuffer.data(), readBuffer.size(), &got).systemError();
      if (err == 0) size = static_cast<long long>(got);
    }
    if (size < 0) {
      LogFailure(err, spillPath);
      return kErrorResources;
    }
    spill.Close();
    (void)platform::RemoveFile(spillPath);
    common::ByteReader in(readBuffer.data(), static_cast<size_t>(size));
    while (in.Remaining() > 0) {
      uint32_t width = indexing_->startZoneCode;
      for (uint64_t grewAt : s.zoneGrowthAt) width += recordIndex >= grewAt ? 1 : 0;
      auto wordIsAbsolute = [&](uint32_t off, bool* absolute) {
        if (off < stopSize_[bucket] || off > used || used - off < kWordEntryHead) return false;
        uint8_t n = table[off + kWordLengthOffset];
        if (n == 0 || used - off - kWordEntryHead < n) return false;
        unsigned char firstChar = table[off + kWordEntryHead];
        *absolute = firstChar == '/' || firstChar == '<';
        return true;
      };
      SpillRecord record;
      if (!DecodeSpillRecord(in, width, wordIsAbsolute, &record)) return kErrorBadArgument;
      const uint32_t off = record.wordOffset;
      uint32_t position = record.value;
      const uint32_t zone = record.zone;
      if (!record.absolute) {
        running += record.value;
        position = running;
      }
      ++recordIndex;
      uint32_t first = LoadU32Le(table + off);
      uint32_t count = LoadU32Le(table + off + kWordCountOffset);
      uint64_t target = static_cast<uint64_t>(first) + count;
      if (target >= total) return kErrorBadArgument;
      unsigned char* out = file + target * postingSize;
      StoreU32Le(out, position);
      if (postingSize == 5) out[4] = static_cast<unsigned char>(zone);
      if (postingSize == 6) StoreU16Le(out + 4, static_cast<uint16_t>(zone));
      StoreU32Le(table + off + kWordCountOffset, count + 1);
    }
  }
  (void)platform::RemoveDirectory(SpillDirectory(bucket));
  if ((err = postings.Close(bytes)) != 0) {
    LogFailure(err, path);
    return kErrorResources;
  }
  return code;
}

}  // namespace varnix
