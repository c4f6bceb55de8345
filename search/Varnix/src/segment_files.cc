// Opening, creating and closing the files of a segment.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "common/byte_order.h"
#include "error_codes.h"
#include "index_commit.h"
#include "log_file.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/durable_write.h"
#include "platform/file_space.h"
#include "platform/file_lock.h"
#include "platform/file_info.h"
#include "segment.h"
#include "status_errno.h"

namespace varnix {
namespace {

// The position key a new index receives: the library's value for this
// process, which becomes the key of the last index opened.
std::atomic<uint32_t>& ProcessPositionKey() {
  static std::atomic<uint32_t> key{std::random_device{}()};
  return key;
}

// By hand: a reader builds up to 128 names at open, and snprintf cost more
// than the rest of opening.
std::string ThreeDigits(int number) {
  unsigned n = static_cast<unsigned>(number) % 1000;
  char digits[3] = {static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10),
                    static_cast<char>('0' + n % 10)};
  return std::string(digits, 3);
}

// A table is cut to its used size when it is closed; it may be larger only
// by less than one growth step (a writer that stopped before cutting it).
// A larger file does not belong to this header: a sparse file of zeros in
// its place would otherwise read as an index without words or records.
uint64_t LargestTableSize(uint64_t used, uint32_t step) { return (used ? used : 1) + step; }

// What a look at the index directory finds besides the index's own files.
struct DirectoryState {
  std::vector<int> spillBuckets;   // NNN/ of a write pass
  std::vector<std::string> copies; // NNN_EXT working copies
  bool commitMarker = false;
  bool commitTemp = false;  // the marker's temporary name, never renamed
  bool dirtyMarker = false;
};

// Returns 0 or errno.
int ScanDirectory(const std::string& directory, DirectoryState* out) {
  platform::DirectoryReader index;
  if (int err = platform::DirectoryReader::Open(directory, &index).systemError()) return err;
  platform::DirectoryEntry entry;
  const std::string commitTemp = std::string(kCommitMarkerName) + ".new";
  const std::string dirtyTemp = std::string(kDirtyMarkerName) + ".new";
  auto digits = [](const std::string& n) {
    return n.size() >= 3 && n[0] >= '0' && n[0] <= '9' && n[1] >= '0' && n[1] <= '9' && n[2] >= '0' && n[2] <= '9';
  };
  suite::Status more;
  while ((more = index.Next(&entry)).ok()) {
    const std::string& n = entry.name;
    if (entry.kind == platform::FileKind::kRegular) {
      if (n == kCommitMarkerName) out->commitMarker = true;
      if (n == commitTemp) out->commitTemp = true;
      // A dirty marker still under its temporary name was being written
      // before the first change: nothing was changed yet.
      if (n == kDirtyMarkerName) out->dirtyMarker = true;
      if (n == dirtyTemp) out->copies.push_back(n);
    }
    if (!digits(n)) continue;
    int number = (n[0] - '0') * 100 + (n[1] - '0') * 10 + (n[2] - '0');
    if (entry.kind == platform::FileKind::kDirectory && n.size() == 3 && number < kBuckets) {
      out->spillBuckets.push_back(number);
    } else if (entry.kind == platform::FileKind::kRegular && !OriginalOfCopy(n).empty()) {
      out->copies.push_back(n);
    }
  }
  return more.Is(suite::StatusCode::kEndOfData) ? 0 : ErrnoOf(more);
}

}  // namespace

IndexSegment::IndexSegment(std::string directory, std::string basePath, const unsigned char* charTable)
    : directory_(std::move(directory)), basePath_(std::move(basePath)) {
  std::memcpy(charTable_.data(), charTable, kCharTableSize);
}

IndexSegment::~IndexSegment() {
  ReleaseIndexing();
}

std::string IndexSegment::FilePath(const char* extension, int number) const {
  return directory_ + ThreeDigits(number) + "." + extension;
}

std::string IndexSegment::WorkingCopyPath(const char* extension, int number) const {
  return directory_ + ThreeDigits(number) + "_" + extension;
}

std::string IndexSegment::PostingPath(int bucket) const {
  return postingCopy_[bucket] ? WorkingCopyPath(kExtPostings, bucket) : FilePath(kExtPostings, bucket);
}

std::string IndexSegment::SpillDirectory(int bucket) const { return directory_ + ThreeDigits(bucket); }

std::string IndexSegment::SpillPath(int bucket, int file) const {
  return SpillDirectory(bucket) + "/" + std::to_string(file) + "." + kExtSpill;
}

uint32_t IndexSegment::ChunkUsed(uint32_t chunk) const {
  if (chunk >= chunks_.size() || !chunks_[chunk]->IsOpen()) return 0;
  uint64_t mapped = chunks_[chunk]->Size();
  return header_.chunkUsed[chunk] < mapped ? header_.chunkUsed[chunk] : static_cast<uint32_t>(mapped);
}

uint32_t IndexSegment::FieldTableUsed() const {
  if (!fieldTable_.IsOpen()) return 0;
  uint64_t mapped = fieldTable_.Size();
  return header_.fieldTableUsed < mapped ? header_.fieldTableUsed : static_cast<uint32_t>(mapped);
}

int IndexSegment::FileError(int systemError, const IndexFile& file, int codeForOpenFailure) {
  if (systemError == kFileTooShort) return kErrorBadArgument;
  if (systemError == kFileTooLong) {
    LogFailure(EFBIG, file.Path());
    return kErrorFileOpen;
  }
  LogFailure(systemError, file.Path());
  return codeForOpenFailure;
}

int IndexSegment::Open(const SegmentOpenOptions& options) {
  safeUpdate_ = options.safeUpdate && !options.create;
  changed_ = writeFailed_ = discard_ = false;
  postingCopy_.fill(0);
  int code = OpenFiles(options);
  if (code != kNoError) {
    // Nothing of a failed open is written back; the copies it made go.
    AbandonFiles();
    if (writable_ && safeUpdate_ && headerLock_.IsOpen()) RemoveWorkingFiles();
    headerLock_.Close();
    open_ = false;
    return code;
  }
  open_ = true;
  return kNoError;
}

int IndexSegment::OpenFiles(const SegmentOpenOptions& o) {
  writable_ = o.create || o.writable;
  header_ = IndexHeader{};
  header_.maxWordLen = o.maxWordLen < kMaxWordLength ? o.maxWordLen : kMaxWordLength;
  header_.minWordLen = o.minWordLen > 1 ? o.minWordLen : 1;
  header_.parameter = o.parameter;

  int code = OpenHeader(o.create, writable_);
  if (code != kNoError) return code;

  if (o.create) {
    header_.lastPosition = kNewIndexLastPosition;
    header_.bucketCursor = kNewIndexBucketCursor;
    header_.wordHashSlots = kInitialWordHashSlots;
    header_.recordHashSlots = kInitialRecordHashSlots;
    header_.positionKey = ProcessPositionKey().load();
    headerOnDisk_ = IndexHeader{};
  } else {
    header_ = IndexHeader::Decode(headerFile_.Data());
    headerOnDisk_ = header_;
    if (header_.zoneCode > 2) return kErrorHeaderBad;
    // Slot counts the hashes cannot have mean a damaged header.
    if (header_.wordHashSlots == 0 || header_.recordHashSlots == 0 || header_.wordHashSlots > 0x3FFFFFFF ||
        header_.recordHashSlots > 0x3FFFFFFF)
      return kErrorBadArgument;
    ProcessPositionKey().store(header_.positionKey);
  }
  // A new index is changed from the start (OpenHeader marked it dirty).
  changed_ = o.create;
  postingsInFiles_ = 0;
  for (uint32_t count : header_.bucketPostings) postingsInFiles_ += count;

  if ((code = OpenWordTables(o.create)) != kNoError) return code;
  if ((code = OpenHash(&wordHash_, kExtWordHash, header_.wordHashSlots, o.create, true)) != kNoError) return code;
  if ((code = OpenRecordChunks(o.create)) != kNoError) return code;
  if ((code = OpenHash(&recordHash_, kExtRecordHash, header_.recordHashSlots, o.create, true)) != kNoError)
    return code;
  return kNoError;
}

int IndexSegment::OpenHeader(bool create, bool writable) {
  std::string path = FilePath(kExtHeader, 0);
  if (!writable) {
    if (int code = SettleForReading()) return code;
    int err = headerFile_.OpenForReading(path, 0, 0);
    if (err) {
      if (err != kFileTooShort) LogFailure(err, path);
      return kErrorHeaderOpen;
    }
    return headerFile_.Size() == kHeaderSize ? kNoError : kErrorHeaderBad;
  }
  // A writer first takes the lock on the existing file, so that creating an
  // index over one that another process writes never empties its header.
  platform::File& file = headerFile_.Handle();
  int err = (create ? platform::File::OpenOrCreate(path, &file) : platform::File::OpenForUpdate(path, &file)).systemError();
  if (err) {
    LogFailure(err, path);
    return kErrorHeaderOpen;
  }
  err = platform::TryLockExclusive(file).systemError();
  if (err == EAGAIN) return kSegmentBusy;
  if (err) {
    LogFailure(err, path);
    return kErrorHeaderOpen;
  }
  // Ours alone now: what a crashed writer left is completed or dropped
  // before anything is read.
  platform::File locked = std::move(file);
  // On failure the lock goes with `locked`: nothing of the directory may be
  // deleted then (a commit that could not be completed keeps its copies).
  if (int code = SettleDirectory(create)) return code;
  platform::FileInfo info;
  if ((err = locked.Info(&info).systemError()) != 0) return kErrorHeaderOpen;
  if (info.kind != platform::FileKind::kRegular) {
    LogFailure(ENODEV, path);
    return kErrorHeaderOpen;
  }
  if (create) {
    // A new index is incomplete until its first close.
    if (!platform::WriteFileAtomically(directory_, kDirtyMarkerName, "index being built\n").ok()) {
      headerLock_ = std::move(locked);
      return kErrorHeaderOpen;
    }
    if (!locked.Truncate(0).ok()) return kErrorHeaderOpen;
  } else if (info.sizeBytes != kHeaderSize) {
    return kErrorHeaderBad;
  }
  // Mapped through a second open so the locked descriptor stays with us.
  err = headerFile_.OpenForWriting(path, kHeaderSize, false, 0, "");
  headerLock_ = std::move(locked);
  if (err) {
    LogFailure(err, path);
    return kErrorHeaderOpen;
  }
  return kNoError;
}

void IndexSegment::RemoveWorkingFiles() {
  DirectoryState state;
  if (ScanDirectory(directory_, &state) != 0) return;
  for (int bucket : state.spillBuckets) {
    std::string dir = SpillDirectory(bucket);
    platform::DirectoryReader reader;
    if (!platform::DirectoryReader::Open(dir, &reader).ok()) continue;
    platform::DirectoryEntry entry;
    while (reader.Next(&entry).ok()) {
      if (entry.name == "." || entry.name == "..") continue;
      std::string path = dir + "/" + entry.name;
      if (entry.kind == platform::FileKind::kDirectory) {
        if (entry.name[0] != '.') (void)platform::RemoveDirectory(path);
      } else if (platform::WildcardMatch("*.TMP", entry.name.c_str())) {
        if (int err = platform::RemoveFile(path).systemError()) LogFailure(err, path);
      }
    }
    (void)platform::RemoveDirectory(dir);
  }
  if (state.commitTemp) (void)platform::RemoveFile(directory_ + kCommitMarkerName + ".new");
  for (const std::string& name : state.copies) (void)platform::RemoveFile(directory_ + name);
}

int IndexSegment::SettleDirectory(bool creating) {
  DirectoryState state;
  if (int err = ScanDirectory(directory_, &state)) {
    LogFailure(err, directory_);
    return kErrorFileOpen;
  }
  if (state.commitMarker) {
    if (creating) {
      // The index is made anew: a commit of the old one has nothing to give.
      if (!platform::RemoveFileDurably(directory_, kCommitMarkerName).ok()) return kErrorFileOpen;
    } else {
      std::vector<CommitEntry> entries;
      int err = ReadCommitMarker(directory_, &entries);
      if (!err) err = CompleteCommit(directory_, entries);
      // A commit that cannot be completed leaves an index that is neither
      // the old state nor the new one.
      if (err == EINVAL) return kErrorHeaderBad;
      if (err) {
        LogFailure(err, directory_ + kCommitMarkerName);
        return kErrorFileOpen;
      }
    }
  }
  // Without a marker, working copies and spill files are what a writer
  // left that never committed: the index's own files are as they were.
  if (!state.spillBuckets.empty() || !state.copies.empty() || state.commitTemp) RemoveWorkingFiles();
  // Changed in place by a writer that never finished.
  if (state.dirtyMarker && !creating) return kErrorHeaderBad;
  return kNoError;
}

int IndexSegment::SettleForReading() {
  // No writer: the reader settles the directory itself, holding the writer
  // lock for that moment. A writer that holds the lock is left alone; only a
  // commit it is completing right now (a marker) is waited for.
  constexpr int kWaitMillis = 10000;
  constexpr int kStepMillis = 10;
  platform::File probe;
  const bool openError = !platform::File::OpenForUpdate(FilePath(kExtHeader, 0), &probe).ok();
  for (int waited = 0;; waited += kStepMillis) {
    if (!openError && platform::TryLockExclusive(probe).ok()) return SettleDirectory(false);
    DirectoryState state;
    if (ScanDirectory(directory_, &state) != 0) return kNoError;  // the open will say what is wrong
    // A reader that cannot take the lock (no write access) cannot tell a
    // running writer from a dead one, nor complete a commit.
    if (openError) return state.dirtyMarker ? kErrorHeaderBad : state.commitMarker ? kErrorFileOpen : kNoError;
    // An update in place changes the files under the reader's eyes.
    if (state.dirtyMarker) return kErrorBusy;
    if (!state.commitMarker) return kNoError;
    if (waited >= kWaitMillis) return kErrorBusy;
    platform::SleepMillis(kStepMillis);
  }
}

void IndexSegment::MapPendingWordTable(int bucket) const {
  tablePending_[bucket] = 0;
  uint32_t used = header_.wordTableUsed[bucket];
  IndexFile& table = wordTables_[bucket];
  // A table that cannot be mapped as the header says reads as empty.
  if (int err = table.OpenForReading(FilePath(kExtWordTable, bucket), used, used,
                                     LargestTableSize(used, kWordTableStep))) {
    if (err > 0) LogFailure(err, FilePath(kExtWordTable, bucket));
    table.Abandon();
    return;
  }
  DetectStopBlock(bucket);
}

void IndexSegment::DetectStopBlock(int bucket) const {
  stopSize_[bucket] = 0;
  uint32_t used = WordTableUsed(bucket);
  if (bucket == 0 || used < kWordEntryHead) return;
  const unsigned char* data = wordTables_[bucket].Data();
  uint32_t size = common::LoadU32Le(data);
  // A word entry whose count is 0 starts with 0xFFFFFFFF (never merged), so
  // a plausible block size with a zero second field is a stop block.
  if (common::LoadU32Le(data + kWordCountOffset) != 0) return;
  if (size <= kWordEntryHead || size > used || (size - kWordEntryHead) % static_cast<uint32_t>(bucket) != 0) return;
  stopSize_[bucket] = size;
}

int IndexSegment::OpenWordTables(bool create) {
  for (int b = 0; b < kBuckets; ++b) {
    IndexFile& table = wordTables_[b];
    std::string path = FilePath(kExtWordTable, b);
    int err;
    if (create) {
      header_.wordTableUsed[b] = 0;
      err = table.OpenForWriting(path, kWordTableStep, true, 0, "");
    } else {
      uint32_t used = header_.wordTableUsed[b];
      uint64_t size = used ? used : 1;
      if (writable_) {
        err = table.OpenForWriting(path, size, false, used, safeUpdate_ ? WorkingCopyPath(kExtWordTable, b) : "",
                                   LargestTableSize(used, kWordTableStep));
      } else {
        // Mapped when first needed; its size is checked now, so that a
        // damaged index is still refused at open.
        stopSize_[b] = 0;
        tablePending_[b] = used != 0;
        if (used == 0) continue;
        platform::FileInfo info;
        if (int e = platform::GetLinkInfo(path, &info).systemError()) {
          LogFailure(e, path);
          return kErrorResources;
        }
        if (info.kind != platform::FileKind::kRegular) {
          LogFailure(ENODEV, path);
          return kErrorFileOpen;
        }
        if (info.sizeBytes < used) return kErrorBadArgument;
        if (info.sizeBytes > LargestTableSize(used, kWordTableStep)) {
          LogFailure(EFBIG, path);
          return kErrorFileOpen;
        }
        continue;
      }
    }
    if (err) return FileError(err, table, kErrorResources);
    DetectStopBlock(b);
  }
  return kNoError;
}

int IndexSegment::OpenHash(IndexFile* file, const char* extension, uint32_t slots, bool create, bool copy) {
  std::string path = FilePath(extension, 0);
  uint64_t bytes = static_cast<uint64_t>(slots) * 4;
  int err;
  if (create) {
    err = file->OpenForWriting(path, bytes, true, 0, "");
    if (!err) std::memset(file->MutableData(), 0xFF, bytes);
  } else if (writable_) {
    // A hash file is always exactly its slots.
    err = file->OpenForWriting(path, bytes, false, bytes, safeUpdate_ && copy ? WorkingCopyPath(extension, 0) : "",
                               bytes);
  } else {
    err = file->OpenForReading(path, bytes, bytes, bytes);
  }
  return err ? FileError(err, *file, kErrorFileOpen) : kNoError;
}

int IndexSegment::OpenRecordChunks(bool create) {
  chunks_.clear();
  if (create) {
    header_.chunkUsed.fill(0);
    header_.fieldTableUsed = 0;
    auto chunk = std::make_unique<IndexFile>();
    int err = chunk->OpenForWriting(FilePath(kExtRecordChunk, 0), kRecordChunkStep, true, 0, "");
    if (err) return FileError(err, *chunk, kErrorFileOpen);
    chunks_.push_back(std::move(chunk));
    err = fieldTable_.OpenForWriting(FilePath(kExtFieldTable, 0), kFieldTableStep, true, 0, "");
    if (err) return FileError(err, fieldTable_, kErrorFileOpen);
    return kNoError;
  }
  int count = 0;
  while (count < kMaxChunks && header_.chunkUsed[count] != 0) ++count;
  for (int c = 0; c < count; ++c) {
    auto chunk = std::make_unique<IndexFile>();
    std::string path = FilePath(kExtRecordChunk, c);
    uint32_t used = header_.chunkUsed[c];
    int err;
    if (writable_) {
      bool last = c == count - 1;
      err = chunk->OpenForWriting(path, used, false, used,
                                  safeUpdate_ && last ? WorkingCopyPath(kExtRecordChunk, c) : "",
                                  LargestTableSize(used, kRecordChunkStep));
    } else {
      err = chunk->OpenForReading(path, used, used, LargestTableSize(used, kRecordChunkStep));
    }
    if (err) return FileError(err, *chunk, kErrorFileOpen);
    chunks_.push_back(std::move(chunk));
  }
  chunksAtOpen_ = static_cast<uint32_t>(count);
  // An empty chunk 000 is current and stays unmapped until the first record.
  if (count == 0) chunks_.push_back(std::make_unique<IndexFile>());

  uint32_t used = header_.fieldTableUsed;
  if (used != 0) {
    std::string path = FilePath(kExtFieldTable, 0);
    const uint64_t largest = LargestTableSize(used, kFieldTableStep);
    int err = writable_ ? fieldTable_.OpenForWriting(path, used, false, used,
                                                     safeUpdate_ ? WorkingCopyPath(kExtFieldTable, 0) : "", largest)
                        : fieldTable_.OpenForReading(path, used, used, largest);
    if (err) return FileError(err, fieldTable_, kErrorFileOpen);
  }
  return kNoError;
}

void IndexSegment::FinishEachFile(const std::function<void(IndexFile&, uint64_t)>& finish) {
  tablePending_.fill(0);
  for (int b = 0; b < kBuckets; ++b) finish(wordTables_[b], header_.wordTableUsed[b]);
  finish(wordHash_, static_cast<uint64_t>(header_.wordHashSlots) * 4);
  for (size_t c = 0; c < chunks_.size(); ++c) finish(*chunks_[c], header_.chunkUsed[c]);
  chunks_.clear();
  finish(fieldTable_, header_.fieldTableUsed);
  finish(recordHash_, static_cast<uint64_t>(header_.recordHashSlots) * 4);
  headerFile_.Abandon();
}

void IndexSegment::AbandonFiles() {
  tablePending_.fill(0);
  for (auto& table : wordTables_) table.Abandon();
  wordHash_.Abandon();
  chunks_.clear();
  fieldTable_.Abandon();
  recordHash_.Abandon();
  headerFile_.Abandon();
}

bool IndexSegment::MarkChanged() {
  if (!MayWrite()) return false;
  if (!safeUpdate_) {
    suite::Status marked = platform::WriteFileAtomically(directory_, kDirtyMarkerName, "index being changed in place\n");
    if (!marked.ok()) {
      LogFailure(ErrnoOf(marked), directory_ + kDirtyMarkerName);
      error = kErrorResources;
      return false;
    }
  }
  changed_ = true;
  return true;
}

int IndexSegment::Close() {
  if (!open_) return error;
  if (!writable_) {
    AbandonFiles();
    open_ = false;
    return error;
  }
  bool failed = writeFailed_ || discard_;
  if (indexing_ && !failed) {
    // Postings still buffered: without their merge the word counts would
    // disagree with the posting files.
    int code = error == kNoError ? Merge() : error;
    if (code != kNoError) {
      failed = true;
      writeFailed_ = true;
      if (error == kNoError) error = code;
    }
  }
  ReleaseIndexing();
  failed = failed || writeFailed_ || discard_;  // the merge's progress callback may have asked to discard
  if (writeFailed_ && error == kNoError) error = kErrorResources;
  if (safeUpdate_) {
    if (failed) {
      Rollback();
    } else if (int code = Commit()) {
      if (error == kNoError) error = code;
    }
  } else {
    // An error left pending means a change may not have reached the files.
    CloseInPlace(failed || error != kNoError);
  }
  headerLock_.Close();
  open_ = false;
  return error;
}

int IndexSegment::Rollback() {
  AbandonFiles();
  RemoveWorkingFiles();
  postingCopy_.fill(0);
  return kNoError;
}

int IndexSegment::Commit() {
  std::vector<CommitEntry> entries;
  int failure = 0;
  std::string failedPath;
  auto finish = [&](IndexFile& file, uint64_t size) {
    if (!file.IsOpen()) return;
    if (!file.IsWritable()) {
      file.Abandon();
      return;
    }
    if (size == 0) size = 1;
    if (int err = file.Close(size); err && !failure) {
      failure = err;
      failedPath = file.Path();
    }
    // A copy that was never changed is no part of the update.
    const std::string& copy = file.WorkingCopy();
    if (!copy.empty() && file.Written()) entries.push_back({copy.substr(directory_.size()), size});
  };
  FinishEachFile(finish);
  for (int b = 0; b < kBuckets; ++b) {
    if (postingCopy_[b]) entries.push_back({WorkingCopyPath(kExtPostings, b).substr(directory_.size()), postingCopySize_[b]});
  }
  if (!changed_) return Rollback();

  auto fail = [&](int err, const std::string& path) {
    LogFailure(err, path);
    Rollback();
    return kErrorResources;
  };
  if (failure) return fail(failure, failedPath);
  // The new header goes through a working copy like every other file.
  {
    unsigned char bytes[kHeaderSize];
    header_.Encode(bytes);
    std::string copy = WorkingCopyPath(kExtHeader, 0);
    platform::File file;
    int err = platform::File::Create(copy, &file).systemError();
    if (!err) err = file.Write(bytes, kHeaderSize).systemError();
    if (err) return fail(err, copy);
    entries.push_back({copy.substr(directory_.size()), kHeaderSize});
  }
  // Space for the originals first: writing them back must not meet a full
  // disk once the update is committed.
  for (const CommitEntry& e : entries) {
    std::string original = directory_ + OriginalOfCopy(e.copyName);
    platform::File file;
    int err = platform::File::OpenOrCreate(original, &file).systemError();
    if (!err) err = ErrnoOf(platform::ReserveFileSpace(file, e.size));
    if (err) return fail(err, original);
  }
  // Every copy and new file, and their names, on the disk before the marker.
  if (suite::Status synced = platform::SyncFileSystem(directory_); !synced.ok()) {
    return fail(ErrnoOf(synced), directory_);
  }
  if (int err = WriteCommitMarker(directory_, entries)) return fail(err, directory_ + kCommitMarkerName);
  // Committed. A failure from here on leaves the marker, and the next open
  // completes the copy back.
  if (int err = CompleteCommit(directory_, entries)) {
    LogFailure(err, directory_ + kCommitMarkerName);
    return kErrorResources;
  }
  RemoveWorkingFiles();  // the copies that were not changed
  postingCopy_.fill(0);
  headerOnDisk_ = header_;
  return kNoError;
}

int IndexSegment::CloseInPlace(bool failed) {
  if (failed && changed_) {
    // Half-written files cannot be undone: the dirty marker stays and the
    // index is refused as damaged until it is built again.
    AbandonFiles();
    return error;
  }
  int failure = 0;
  auto finish = [&](IndexFile& file, uint64_t size) {
    if (!file.IsOpen()) return;
    if (!file.IsWritable()) {
      file.Abandon();
      return;
    }
    if (int err = file.Close(size)) {
      LogFailure(err, file.Path());
      failure = err;
    }
  };
  FinishEachFile(finish);
  if (failure) {
    if (error == kNoError) error = kErrorResources;
    return error;
  }
  // The files on the disk before the header that points into them, and the
  // header before the dirty marker goes.
  if (changed_) {
    if (suite::Status synced = platform::SyncFileSystem(directory_); !synced.ok()) {
      LogFailure(ErrnoOf(synced), directory_);
      if (error == kNoError) error = kErrorResources;
      return error;
    }
  }
  if (!(header_ == headerOnDisk_)) {
    unsigned char bytes[kHeaderSize];
    header_.Encode(bytes);
    int err = headerLock_.WriteAt(0, bytes, kHeaderSize).systemError();
    if (!err) err = headerLock_.Sync().systemError();
    if (err) {
      LogFailure(err, FilePath(kExtHeader, 0));
      if (error == kNoError) error = kErrorResources;
      return error;
    }
    headerOnDisk_ = header_;
  }
  if (changed_ && !platform::RemoveFileDurably(directory_, kDirtyMarkerName).ok()) {
    if (error == kNoError) error = kErrorResources;
  }
  return error;
}

}  // namespace varnix
