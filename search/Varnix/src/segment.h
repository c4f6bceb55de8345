// An index segment: the files of one index directory whose base name is 000,
// mapped, with the operations that read and change them. The object above it
// (index_core.h) adds the life cycle, the lock and the shared state.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "error_codes.h"
#include "hashing.h"
#include "index_file.h"
#include "index_format.h"
#include "platform/file.h"

namespace varnix {

struct SegmentOpenOptions {
  bool create = false;
  bool writable = false;
  bool safeUpdate = false;
  uint32_t maxWordLen = 0;
  uint32_t minWordLen = 0;
  int32_t parameter = 0;
};

// Returned by Open when another writer holds the index.
inline constexpr int kSegmentBusy = -100;

struct WordLookup {
  ProbeOutcome outcome = ProbeOutcome::kFull;
  uint32_t slot = 0;
  int bucket = 0;
  uint32_t offset = 0;
  bool stopWord = false;
};

struct RecordLookup {
  ProbeOutcome outcome = ProbeOutcome::kFull;
  uint32_t slot = 0;
  uint32_t chunk = 0;
  uint32_t offset = 0;
};

// A record or field entry as read from its table.
struct EntryView {
  uint32_t start = 0;  // already combined with the position key
  uint32_t second = 0; // stamp (records) or field number (fields)
  uint16_t lengthBits = 0;
  const char* name = nullptr;
  uint16_t length = 0;
  bool removed = false;
};

// Per-bucket state of a write pass.
struct BucketSpill {
  uint32_t fill = 0;
  int nextFile = 0;
  platform::File file;
  int buffersInFile = 0;
  uint32_t initialPostings = 0;
  uint32_t lastPosition = 0;
  uint64_t recordsWritten = 0;
  // Spill records written when the zone width grew (the width of a record
  // follows from its index); UINT64_MAX while it has not grown.
  std::array<uint64_t, 2> zoneGrowthAt{UINT64_MAX, UINT64_MAX};
};

struct IndexingState {
  std::vector<unsigned char> buffers;  // kBuckets * kPostingBufferSize
  std::array<BucketSpill, kBuckets> buckets;
  uint32_t firstPosition = 0;
  uint32_t startZoneCode = 0;
  uint32_t postingSize = 4;
  bool postingsMergedBefore = false;
  bool haveRecord = false;
  uint32_t recordStart = 0;
  bool merged = false;
  // The newest date word of this pass that still waits for its "<DATE>".
  int64_t pendingDateOffset = -1;
};

class IndexSegment {
 public:
  IndexSegment(std::string directory, std::string basePath, const unsigned char* charTable);
  ~IndexSegment();
  IndexSegment(const IndexSegment&) = delete;
  IndexSegment& operator=(const IndexSegment&) = delete;

  // Opens or creates the files. Returns an error code, or kSegmentBusy when
  // writing was asked and another writer holds the index.
  int Open(const SegmentOpenOptions& options);
  // Merges pending postings, unmaps everything and makes the changes the
  // index's state: a safe update commits its working copies
  // (index_commit.h), or, after a failed write or a discard, deletes them
  // and leaves the index as it was; an update in place flushes its files and
  // writes the header. Returns the segment's error code.
  int Close();
  // Safe update only: the close keeps the index as it was before this
  // update and a merge that runs stops. False in place (nothing to go back to).
  bool RequestDiscard() {
    if (!writable_ || !safeUpdate_) return false;
    discard_ = true;
    cancel_ = true;
    return true;
  }
  bool IsSafeUpdate() const { return safeUpdate_; }
  // A change failed: the close drops a safe update (all or nothing), and an
  // update in place stays marked dirty.
  void SetWriteFailed() {
    if (writable_) writeFailed_ = true;
  }

  bool IsOpen() const { return open_; }
  bool IsWritable() const { return writable_; }
  int error = 0;
  const IndexHeader& Header() const { return header_; }
  // The header as the index's files hold it (after a close: the state the
  // close left, the old one when the update was dropped).
  const IndexHeader& CommittedHeader() const { return headerOnDisk_; }
  uint32_t PostingsInFiles() const { return postingsInFiles_; }
  void SetCancel() { cancel_ = true; }
  void ClearCancel() { cancel_ = false; }
  bool Cancelled() const { return cancel_; }
  // Reports progress to the caller's callback, when one is set.
  void Progress(int32_t stage, int32_t value) {
    if (progress_) progress_(progressUser_, stage, value);
  }
  // Merges the postings of a running write pass into the posting files and
  // ends the pass (the next PutRecord starts a new one). Returns an error code.
  int MergePending();
  // Grows with every merge: posting files mapped before are stale.
  uint64_t MergeGeneration() const { return mergeGeneration_; }
  // Grows with every record added and every removal mark set or cleared.
  uint64_t RecordChanges() const { return recordChanges_; }
  void SetProgress(void (*callback)(void*, int32_t, int32_t), void* user) {
    progress_ = callback;
    progressUser_ = user;
  }
  static constexpr int32_t kProgressMerge = 1;

  // Indexing (indexing.cc). Results as the object operations give them.
  int32_t PutRecord(const unsigned char* name, uint16_t length, int32_t stamp, uint32_t size);
  int32_t PutWord(const unsigned char* word, uint8_t length, int32_t position, int32_t zone);
  int32_t PutField(const unsigned char* path, uint16_t length);

  // Records (records.cc).
  int32_t RemoveRecord(const unsigned char* name, size_t length);
  int32_t RestoreRecord(const unsigned char* name, size_t length, int32_t stamp);
  int32_t GetRecordStamp(const unsigned char* name, size_t length, int32_t* stamp);
  int32_t SetRecordStamp(const unsigned char* name, size_t length, int32_t stamp);
  int32_t FindRecord(const unsigned char* name, size_t length, int32_t* slot);
  int32_t RemoveFolder(const unsigned char* folder, size_t length);
  int32_t RemoveAll();
  // Record entry at chunk/offset, bounds-checked; false when damaged.
  bool ReadRecord(uint32_t chunk, uint32_t offset, EntryView* out) const;
  bool ReadField(uint32_t offset, EntryView* out) const;
  uint32_t ChunkCount() const { return static_cast<uint32_t>(chunks_.size()); }
  uint32_t ChunkUsed(uint32_t chunk) const;
  uint32_t FieldTableUsed() const;

  // Words (lookups in segment_hash.cc, stop words in records.cc).
  WordLookup LookupWord(const unsigned char* key, size_t length) const;
  int32_t IsStopWord(const unsigned char* word, size_t length) const;
  uint32_t StopBlockSize(int bucket) const {
    EnsureWordTable(bucket);
    return stopSize_[bucket];
  }
  // The used size of a word table, never beyond what is mapped.
  uint32_t WordTableUsed(int bucket) const {
    EnsureWordTable(bucket);
    uint64_t mapped = wordTables_[bucket].Size();
    uint32_t used = header_.wordTableUsed[bucket];
    return used < mapped ? used : static_cast<uint32_t>(mapped);
  }
  const unsigned char* WordTableData(int bucket) const {
    EnsureWordTable(bucket);
    return wordTables_[bucket].Data();
  }
  // A reader maps a word table when it is first needed: a query touches a
  // few of the 128, and mapping them all made opening cost more than
  // searching.
  void EnsureWordTable(int bucket) const {
    if (tablePending_[bucket]) MapPendingWordTable(bucket);
  }
  const unsigned char* CharTable() const { return charTable_.data(); }

  // Hash lookups (segment_hash.cc).
  RecordLookup LookupRecord(const unsigned char* name, size_t length) const;
  RecordLookup LookupField(const unsigned char* path, size_t length) const;

  // File names.
  std::string FilePath(const char* extension, int number) const;
  // The posting file of a bucket as this object sees it: the working copy a
  // merge of this safe update made, else the index's file.
  std::string PostingPath(int bucket) const;
  std::string WorkingCopyPath(const char* extension, int number) const;
  std::string SpillDirectory(int bucket) const;
  std::string SpillPath(int bucket, int file) const;

 private:
  friend class SegmentTestAccess;

  int OpenFiles(const SegmentOpenOptions& options);
  int OpenHeader(bool create, bool writable);
  int OpenWordTables(bool create);
  int OpenHash(IndexFile* file, const char* extension, uint32_t slots, bool create, bool copy);
  int OpenRecordChunks(bool create);
  // Completes a committed update or deletes what a writer that did not
  // commit left (the writer lock held); `creating` deletes both kinds.
  int SettleDirectory(bool creating);
  // Before a reader trusts the files: settles them when no writer holds the
  // index, else waits for a running commit to end.
  int SettleForReading();
  void RemoveWorkingFiles();
  // Calls `finish(file, usedBytes)` for every file but the header, in a
  // fixed order; then the record chunks are forgotten and the header
  // unmapped.
  void FinishEachFile(const std::function<void(IndexFile&, uint64_t)>& finish);
  // Before the first change of an update: an update in place writes the
  // dirty marker. False (error set) when it cannot.
  bool BeginChange() { return changed_ || MarkChanged(); }
  bool MarkChanged();
  void AbandonFiles();
  int Commit();
  int Rollback();
  int CloseInPlace(bool failed);
  void DetectStopBlock(int bucket) const;
  void MapPendingWordTable(int bucket) const;
  int FileError(int systemError, const IndexFile& file, int codeForOpenFailure);
  bool MayWrite() const { return open_ && writable_; }

  // Hash maintenance.
  int GrowWordHash();
  // A hash emptied for its growth could not be filled again.
  int HashRebuildFailed() {
    writeFailed_ = true;
    return kErrorResources;
  }
  int GrowRecordHash();
  WordLookup FindOrGrowWord(const unsigned char* key, size_t length);
  RecordLookup FindOrGrowRecord(const unsigned char* name, size_t length, bool field);
  static void SetSlot(IndexFile& hash, uint32_t slot, uint32_t value);
  void SetWordSlot(uint32_t slot, uint32_t value, const unsigned char* key, size_t length);
  void BuildWordTags();

  // Indexing helpers.
  int StartIndexing();
  int EnsureWordTableRoom(int bucket, uint32_t extra);
  int ChooseBucket(const unsigned char* word, size_t length);
  int32_t AddStopWord(const unsigned char* word, size_t length, uint32_t slot);
  int AppendSpill(int bucket, const unsigned char* record, size_t length);
  int FlushSpillBuffer(int bucket);
  int GrowZoneWidth(uint32_t zone);
  bool IsRecordEntryUsable(uint32_t chunk, uint32_t offset, size_t* length) const;
  unsigned char* MutableRecordEntry(uint32_t chunk, uint32_t offset);
  bool MarkRemoved(uint32_t chunk, uint32_t offset, bool removed);

  // Merge (merge.cc).
  int Merge();
  int MergeBucket(int bucket, std::vector<unsigned char>& readBuffer);
  void DropUnmergedBucket(int bucket);
  void ReleaseIndexing();

  std::string directory_;
  std::string basePath_;
  std::array<unsigned char, kCharTableSize> charTable_{};
  IndexHeader header_;
  IndexHeader headerOnDisk_;
  bool open_ = false;
  bool writable_ = false;
  bool safeUpdate_ = false;
  bool cancel_ = false;
  // Something was changed since open (an update in place has marked the
  // index dirty); a change failed half-way, so the files disagree; the caller
  // asked to drop the update.
  bool changed_ = false;
  bool writeFailed_ = false;
  bool discard_ = false;
  // Record chunks that existed at open; a safe update copies them before
  // changing one (the newest is copied at open).
  uint32_t chunksAtOpen_ = 0;
  // Posting files that a merge of this safe update wrote to working copies.
  std::array<uint8_t, kBuckets> postingCopy_{};
  std::array<uint64_t, kBuckets> postingCopySize_{};
  uint32_t postingsInFiles_ = 0;
  uint64_t mergeGeneration_ = 0;
  uint64_t recordChanges_ = 0;
  void (*progress_)(void*, int32_t, int32_t) = nullptr;
  void* progressUser_ = nullptr;

  IndexFile headerFile_;
  platform::File headerLock_;  // holds the writer lock while writable
  // Mutable: a reader maps its word tables lazily (EnsureWordTable).
  mutable std::array<IndexFile, kBuckets> wordTables_;
  mutable std::array<uint32_t, kBuckets> stopSize_{};
  mutable std::array<uint8_t, kBuckets> tablePending_{};
  IndexFile wordHash_;
  // One KeyTag per word hash slot while writing (0: unknown); empty otherwise.
  std::vector<uint8_t> wordTags_;
  std::vector<std::unique_ptr<IndexFile>> chunks_;  // the last one is current
  IndexFile fieldTable_;
  IndexFile recordHash_;
  std::unique_ptr<IndexingState> indexing_;
  // While PutField puts its segments: the field's start position.
  int64_t fieldStartForWords_ = -1;
};

// Extensions in their fixed order: header, word table, word hash, posting
// file, spill file, record chunk, record hash, field table.
inline constexpr const char* kExtHeader = "STS";
inline constexpr const char* kExtWordTable = "WTB";
inline constexpr const char* kExtWordHash = "WHS";
inline constexpr const char* kExtPostings = "ENT";
inline constexpr const char* kExtSpill = "TMP";
inline constexpr const char* kExtRecordChunk = "RTB";
inline constexpr const char* kExtRecordHash = "RHS";
inline constexpr const char* kExtFieldTable = "TTB";

}  // namespace varnix
