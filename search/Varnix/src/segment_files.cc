// Opening, creating and closing the files of a segment.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "common/byte_order.h"
#include "error_codes.h"
#include "log_file.h"
#include "platform/directory.h"
#include "platform/file_lock.h"
#include "platform/file_info.h"
#include "segment.h"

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
  int code = OpenFiles(options);
  if (code != kNoError) {
    // Nothing of a failed open is written back.
    headerFile_.Abandon();
    for (auto& table : wordTables_) table.Abandon();
    tablePending_.fill(0);
    wordHash_.Abandon();
    chunks_.clear();
    fieldTable_.Abandon();
    recordHash_.Abandon();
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
  RemoveLeftovers();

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
  platform::FileInfo info;
  if ((err = file.Info(&info).systemError()) != 0) return kErrorHeaderOpen;
  if (info.kind != platform::FileKind::kRegular) {
    LogFailure(ENODEV, path);
    return kErrorHeaderOpen;
  }
  if (create) {
    if (!file.Truncate(0).ok()) return kErrorHeaderOpen;
  } else if (info.sizeBytes != kHeaderSize) {
    return kErrorHeaderBad;
  }
  // Mapped through a second open so the locked descriptor stays with us.
  platform::File locked = std::move(file);
  err = headerFile_.OpenForWriting(path, kHeaderSize, false, 0, "");
  if (err) {
    LogFailure(err, path);
    return kErrorHeaderOpen;
  }
  headerLock_ = std::move(locked);
  return kNoError;
}

void IndexSegment::RemoveLeftovers() {
  // Spill files and working copies belong to a writer; they are leftovers
  // only when no writer holds the index. A reader checks that by taking the
  // writer lock for a moment.
  platform::File probe;
  if (!writable_) {
    if (!platform::File::OpenForUpdate(FilePath(kExtHeader, 0), &probe).ok()) return;
    if (!platform::TryLockExclusive(probe).ok()) return;
  }
  // One walk over the index directory finds both kinds.
  std::vector<int> spillBuckets;
  std::vector<std::string> copies;
  {
    platform::DirectoryReader index;
    if (!platform::DirectoryReader::Open(directory_, &index).ok()) return;
    platform::DirectoryEntry entry;
    auto digits = [](const std::string& n) {
      return n.size() >= 3 && n[0] >= '0' && n[0] <= '9' && n[1] >= '0' && n[1] <= '9' && n[2] >= '0' && n[2] <= '9';
    };
    while (index.Next(&entry).ok()) {
      const std::string& n = entry.name;
      if (!digits(n)) continue;
      int number = (n[0] - '0') * 100 + (n[1] - '0') * 10 + (n[2] - '0');
      if (entry.kind == platform::FileKind::kDirectory && n.size() == 3 && number < kBuckets) {
        spillBuckets.push_back(number);
      } else if (entry.kind == platform::FileKind::kRegular && n.size() == 7 && n[3] == '_') {
        std::string ext = n.substr(4);
        if (ext == kExtWordTable || ext == kExtWordHash || ext == kExtRecordChunk || ext == kExtRecordHash ||
            ext == kExtFieldTable)
          copies.push_back(n);
      }
    }
  }
  for (int bucket : spillBuckets) {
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
  // Working copies of a writer that did not close: the files they were
  // made from are unchanged, so the copies are dropped.
  for (const std::string& name : copies) (void)platform::RemoveFile(directory_ + name);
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

int IndexSegment::Close() {
  if (!open_) return error;
  if (indexing_ && error == kNoError && writable_) {
    int code = Merge();
    if (code != kNoError && error == kNoError) error = code;
  }
  ReleaseIndexing();
  auto close = [this](IndexFile& file, uint64_t size) {
    if (!file.IsOpen()) return;
    if (!file.IsWritable()) {
      file.Abandon();
      return;
    }
    if (int err = file.Close(size)) {
      LogFailure(err, file.Path());
      if (error == kNoError) error = kErrorResources;
    }
  };
  tablePending_.fill(0);
  for (int b = 0; b < kBuckets; ++b) close(wordTables_[b], header_.wordTableUsed[b]);
  close(wordHash_, static_cast<uint64_t>(header_.wordHashSlots) * 4);
  for (size_t c = 0; c < chunks_.size(); ++c) close(*chunks_[c], header_.chunkUsed[c]);
  chunks_.clear();
  close(fieldTable_, header_.fieldTableUsed);
  close(recordHash_, static_cast<uint64_t>(header_.recordHashSlots) * 4);
  if (headerFile_.IsWritable() && error == kNoError && !(header_ == headerOnDisk_)) {
    header_.Encode(headerFile_.MutableData());
  }
  headerFile_.Abandon();
  headerLock_.Close();
  open_ = false;
  return error;
}

}  // namespace varnix
