// Life cycle of the index: create, open, switch to writing, close and delete;
// counters; record operations that switch to writing first.
#include "index_core.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "common/byte_order.h"
#include "error_codes.h"
#include "language_file.h"
#include "log_file.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/file_info.h"
#include "platform/file_lock.h"

namespace varnix {

namespace {
const unsigned char* Bytes(const char* p) { return reinterpret_cast<const unsigned char*>(p); }
}  // namespace

IndexCore::IndexCore(const char* path, int32_t safeUpdate) : safeUpdate_(safeUpdate) {
  if (!path || !*path) {
    error_ = kErrorBadArgument;
    return;
  }
  if (std::strlen(path) >= kMaxPathLength) {
    error_ = kErrorPathTooLong;
    return;
  }
  path_ = path;
  if (path_.back() != '/') path_ += '/';
  basePath_ = path_ + "000";
  if (int err = shared_.Open(path_)) LogFailure(err, "shared state " + shared_.Name());
}

IndexCore::~IndexCore() {
  CloseIndex();
  if (segment_) FreeSegment();
  UnmapLanguage();
  shared_.Close();
}

void IndexCore::SetProgress(IndexProgressCallback callback, void* user) {
  progress_ = callback;
  progressUser_ = user;
  if (segment_) segment_->SetProgress(callback, user);
}

int32_t IndexCore::Result(int32_t value) {
  if (segment_ && segment_->error != kNoError) {
    // A safe update is all or nothing: one change that could not be made
    // (a full disk, no memory) drops the whole update at the close.
    if (segment_->error == kErrorResources && segment_->IsSafeUpdate()) segment_->SetWriteFailed();
    error_ = segment_->error;
    segment_->error = kNoError;
  }
  return value;
}

void IndexCore::ClearError() { error_ = kNoError; }
int32_t IndexCore::GetError() { return error_; }
int32_t IndexCore::IsReadOnly() { return readOnly_; }
const char* IndexCore::GetPath() { return path_.c_str(); }
const char* IndexCore::GetLangName() { return languageName_; }
const unsigned char* IndexCore::GetAlpha() { return charTable_; }
int32_t IndexCore::MaxWordLen() { return maxWordLen_; }
int32_t IndexCore::MinWordLen() { return minWordLen_; }
void IndexCore::SetWordLens(int32_t maximum, int32_t minimum) {
  maxWordLen_ = maximum;
  minWordLen_ = minimum;
}
int32_t IndexCore::GetIndexParam() { return IsOpen() ? segment_->Header().parameter : -1; }
int32_t IndexCore::Records() { return IsOpen() ? static_cast<int32_t>(segment_->Header().records) : -1; }
int32_t IndexCore::Fields() { return IsOpen() ? static_cast<int32_t>(segment_->Header().fields) : -1; }
int32_t IndexCore::Removed() { return IsOpen() ? static_cast<int32_t>(segment_->Header().removed) : -1; }
int64_t IndexCore::RecordsSize() {
  return IsOpen() ? static_cast<int64_t>(segment_->Header().recordSizeTotal / 1024) : -1;
}
int64_t IndexCore::WordsSize() {
  return IsOpen() ? static_cast<int64_t>(segment_->Header().wordLengthTotal / 1024) : -1;
}
int32_t IndexCore::Words() { return IsOpen() ? static_cast<int32_t>(segment_->PostingsInFiles()) : -1; }
int32_t IndexCore::UniqWords() {
  return IsOpen() ? static_cast<int32_t>(segment_->Header().distinctWords) : -1;
}
void IndexCore::Lock() { lock_.lock(); }
void IndexCore::Unlock() { lock_.unlock(); }
void IndexCore::Cancel() {
  if (segment_) segment_->SetCancel();
}

int32_t IndexCore::DiscardChanges() {
  if (!IsOpen() || !segment_->RequestDiscard()) return Fail(kErrorBadArgument);
  return 1;
}

// ---- language file ----

int IndexCore::MapLanguageFile() {
  std::string path = basePath_ + ".LNG";
  int err = platform::MappedFile::Map(path, platform::MappedFile::Mode::kReadOnly, &language_).systemError();
  if (err) {
    LogFailure(err, path);
    return kErrorFileOpen;
  }
  LanguageFileView view;
  if (!DecodeLanguageFile(language_.Data(), language_.Size(), &view)) {
    language_.Unmap();
    return kErrorFileOpen;
  }
  languageName_ = view.name;
  charTable_ = view.charTable;
  return kNoError;
}

void IndexCore::UnmapLanguage() {
  language_.Unmap();
  languageName_ = nullptr;
  charTable_ = nullptr;
}

// ---- open, close, delete ----

bool IndexCore::WaitWhileClosing() {
  if (!shared_.IsOpen()) return true;
  for (int sleeps = 0; shared_.Get(SharedField::kClosing) == 1; ++sleeps) {
    // A writer keeps its lock until after its close: when nobody holds it,
    // the mark was left by a writer that died while closing.
    platform::File probe;
    if (platform::File::OpenForUpdate(basePath_ + ".STS", &probe).ok() && platform::TryLockExclusive(probe).ok()) {
      shared_.Set(SharedField::kClosing, 0);
      return true;
    }
    if (sleeps == kCloseWaitSleeps) return false;
    platform::SleepMillis(kCloseWaitMillis);
  }
  return true;
}

void IndexCore::FreeSegment() {
  ReleaseSearch();
  segment_.reset();
  segmentCount_ = 0;
  resultsValid_ = false;
}

int32_t IndexCore::OpenIndex(int32_t mode, const char* languageName, const unsigned char* charTable,
                                   uint32_t maximum, uint32_t minimum, int32_t parameter) {
  if (path_.empty()) return Fail(kErrorBadArgument);
  if (!WaitWhileClosing()) return Fail(kErrorBusy);
  if (segment_) return 0;
  try {
    SegmentOpenOptions options;
    options.maxWordLen = maximum;
    options.minWordLen = minimum;
    options.parameter = parameter;
    options.safeUpdate = safeUpdate_ != 0;
    if (mode == kOpenCreate) {
      if (!languageName || !charTable || charTable[0] != 0) return Fail(kErrorBadArgument);
      int err = platform::MakeDirectory(path_).systemError();
      platform::FileInfo info;
      if (!platform::GetFileInfo(path_, &info).ok() || info.kind != platform::FileKind::kDirectory) {
        LogFailure(err ? err : ENOTDIR, path_);
        return Fail(kErrorFileOpen);
      }
      std::vector<unsigned char> bytes = EncodeLanguageFile(languageName, charTable);
      std::string path = basePath_ + ".LNG";
      // Replaces a regular file only: never through a link, never waiting
      // on a FIFO in its place.
      platform::File file;
      err = platform::File::OpenOrCreate(path, &file).systemError();
      if (!err) err = file.Info(&info).systemError();
      if (!err && info.kind != platform::FileKind::kRegular) err = ENODEV;
      if (!err) err = file.Truncate(0).systemError();
      if (!err) err = file.Write(bytes.data(), bytes.size()).systemError();
      if (err) {
        LogFailure(err, path);
        return Fail(kErrorFileOpen);
      }
      file.Close();
      options.create = true;
    } else {
      options.writable = readOnly_ == 0;
    }
    if (int code = MapLanguageFile()) return Fail(code);

    segment_ = std::make_unique<IndexSegment>(path_, basePath_, charTable_);
    segment_->SetProgress(progress_, progressUser_);
    int code = segment_->Open(options);
    if (code != kNoError && !options.create && options.writable) {
      // Writing is not possible (another writer, or the files): read instead.
      segment_ = std::make_unique<IndexSegment>(path_, basePath_, charTable_);
      segment_->SetProgress(progress_, progressUser_);
      options.writable = false;
      readOnly_ = 1;
      code = segment_->Open(options);
    }
    if (code != kNoError) {
      FreeSegment();
      UnmapLanguage();
      return Fail(code == kSegmentBusy ? kErrorFileOpen : code);
    }
    segmentCount_ = 1;
    readersWarned_ = false;
    readOnly_ = segment_->IsWritable() ? 0 : 1;
    maxWordLen_ = static_cast<int32_t>(segment_->Header().maxWordLen);
    minWordLen_ = static_cast<int32_t>(segment_->Header().minWordLen);
    if (shared_.IsOpen() && shared_.Get(SharedField::kRecords) == 0 && shared_.Get(SharedField::kRemoved) == 0) {
      shared_.Set(SharedField::kRecords, static_cast<int32_t>(segment_->Header().records));
      shared_.Set(SharedField::kRemoved, static_cast<int32_t>(segment_->Header().removed));
    }
    recordChunk_ = recordOffset_ = fieldOffset_ = 0;
    wordPattern_ = WordPattern::kNone;
    return 1;
  } catch (const std::bad_alloc&) {
    FreeSegment();
    UnmapLanguage();
    return Fail(kErrorResources);
  }
}

int32_t IndexCore::CloseIndex() {
  UnmapLanguage();
  if (!segment_) {
    readOnly_ = 1;
    return 1;
  }
  if (!segment_->IsOpen()) {
    // A segment whose close failed stays until it is closed again.
    FreeSegment();
    error_ = kNoError;
    return 1;
  }
  std::lock_guard<std::recursive_mutex> guard(lock_);
  const bool writable = segment_->IsWritable();
  if (writable && shared_.IsOpen()) {
    shared_.Set(SharedField::kClosing, 1);
    for (int sleeps = 0; sleeps < kCloseWaitSleeps && shared_.Get(SharedField::kSearches) > 0; ++sleeps) {
      platform::SleepMillis(kCloseWaitMillis);
    }
    shared_.Set(SharedField::kRecords, static_cast<int32_t>(segment_->Header().records));
    shared_.Set(SharedField::kRemoved, static_cast<int32_t>(segment_->Header().removed));
  }
  int code;
  ReleaseSearch();
  try {
    code = segment_->Close();
  } catch (const std::bad_alloc&) {
    code = kErrorResources;
  }
  if (writable && shared_.IsOpen()) {
    // What the files hold now: a dropped update must not leave readers
    // waiting for counts that never came.
    shared_.Set(SharedField::kRecords, static_cast<int32_t>(segment_->CommittedHeader().records));
    shared_.Set(SharedField::kRemoved, static_cast<int32_t>(segment_->CommittedHeader().removed));
    shared_.Set(SharedField::kClosing, 0);
  }
  readOnly_ = 1;
  if (code != kNoError) {
    error_ = code;
    return 0;
  }
  FreeSegment();
  error_ = kNoError;
  return 1;
}

int32_t IndexCore::DeleteIndex() {
  UnmapLanguage();
  if (!segment_) return 0;
  ReleaseSearch();
  int code;
  try {
    code = segment_->IsOpen() ? segment_->Close() : kNoError;
  } catch (const std::bad_alloc&) {
    code = kErrorResources;
  }
  if (code != kNoError) {
    error_ = code;
    return 0;
  }
  readOnly_ = 1;
  // Everything in the directory goes: files, then empty subdirectories. A
  // name that cannot be built for want of memory is left behind.
  try {
    platform::DirectoryReader reader;
    if (platform::DirectoryReader::Open(path_, &reader).ok()) {
      platform::DirectoryEntry entry;
      while (reader.Next(&entry).ok()) {
        if (entry.name == "." || entry.name == "..") continue;
        std::string path = path_ + entry.name;
        if (entry.kind == platform::FileKind::kDirectory) {
          (void)platform::RemoveDirectory(path);
        } else if (int err = platform::RemoveFile(path).systemError()) {
          LogFailure(err, path);
        }
      }
    }
  } catch (const std::bad_alloc&) {
  }
  (void)platform::RemoveDirectory(path_);
  FreeSegment();
  error_ = kNoError;
  return 1;
}

int32_t IndexCore::BeginWrite() {
  // Closing nothing succeeds, so an object without an index opens the
  // directory's index for writing.
  if (!CloseIndex()) return 0;
  readOnly_ = 0;
  if (OpenIndex(kOpenExisting, nullptr, nullptr, static_cast<uint32_t>(maxWordLen_),
                static_cast<uint32_t>(minWordLen_), 50)) {
    if (!readOnly_) return 1;
    // Opened, but only for reading: another process writes this index.
    return Fail(kErrorFileOpen);
  }
  int code = error_;
  readOnly_ = 1;
  OpenIndex(kOpenExisting, nullptr, nullptr, static_cast<uint32_t>(maxWordLen_), static_cast<uint32_t>(minWordLen_),
            50);
  return Fail(code ? code : kErrorFileOpen);
}

bool IndexCore::EnsureWritable() {
  if (!IsOpen()) {
    error_ = kErrorBadArgument;
    return false;
  }
  if (readOnly_ && !BeginWrite()) return false;
  WarnReaders();
  return true;
}

void IndexCore::WarnReadersNow() {
  // No index has -1 records: every reader's count check fails until the
  // close publishes the real counts.
  if (shared_.IsOpen()) shared_.Set(SharedField::kRecords, -1);
  readersWarned_ = true;
}

// ---- records ----

int32_t IndexCore::PutRecord(const char* name, uint16_t length, int32_t stamp, uint32_t size) {
  if (!IsOpen()) return Fail(kErrorBadArgument);
  if (length > longestRecordName_) return Fail(kErrorPathTooLong);
  if (!name && length) return Fail(kErrorBadArgument);
  if (!EnsureWritable()) return 0;
  try {
    return Result(segment_->PutRecord(Bytes(name), length, stamp, size));
  } catch (const std::bad_alloc&) {
    segment_->SetWriteFailed();  // stopped half-way
    return Fail(kErrorResources);
  }
}

int32_t IndexCore::PutWord(const char* word, uint8_t length, int32_t position, int32_t zone) {
  if (!IsOpen()) return Fail(kErrorBadArgument);
  if (!word || length == 0) return 0;
  // The date marker is exempt from the word-length limits.
  bool dateMarker = length == 6 && std::memcmp(word, "<DATE>", 6) == 0;
  if (!dateMarker && (length < minWordLen_ || length > maxWordLen_)) return 0;
  WarnReaders();
  try {
    return Result(segment_->PutWord(Bytes(word), length, position, zone));
  } catch (const std::bad_alloc&) {
    segment_->SetWriteFailed();  // stopped half-way
    return Fail(kErrorResources);
  }
}

int32_t IndexCore::PutField(const char* path, uint16_t length) {
  if (!IsOpen()) return Fail(kErrorBadArgument);
  if (!path || length == 0) return 0;
  if (path[0] != '/') return Fail(kErrorBadArgument);
  WarnReaders();
  try {
    return Result(segment_->PutField(Bytes(path), length));
  } catch (const std::bad_alloc&) {
    segment_->SetWriteFailed();  // stopped half-way
    return Fail(kErrorResources);
  }
}

int32_t IndexCore::RemoveRecord(const char* name, int32_t length) {
  if (!name || length < 0) return Fail(kErrorBadArgument);
  if (!EnsureWritable()) return 0;
  return Result(segment_->RemoveRecord(Bytes(name), static_cast<size_t>(length)));
}

int32_t IndexCore::RestoreRecord(const char* name, int32_t length, int32_t stamp) {
  if (!name || length < 0) return Fail(kErrorBadArgument);
  if (!EnsureWritable()) return 0;
  return Result(segment_->RestoreRecord(Bytes(name), static_cast<size_t>(length), stamp));
}

int32_t IndexCore::GetRecordStamp(const char* name, int32_t length, int32_t* stamp) {
  if (!IsOpen()) return Fail(kErrorBadArgument);
  if (!name || length < 0) return 0;
  return segment_->GetRecordStamp(Bytes(name), static_cast<size_t>(length), stamp);
}

int32_t IndexCore::SetRecordStamp(const char* name, int32_t length, int32_t stamp) {
  if (!name || length < 0) return Fail(kErrorBadArgument);
  if (!EnsureWritable()) return 0;
  return Result(segment_->SetRecordStamp(Bytes(name), static_cast<size_t>(length), stamp));
}

int32_t IndexCore::FindRecord(const char* name, int32_t length, int32_t* slot) {
  if (!IsOpen()) return Fail(kErrorBadArgument);
  if (!name || length < 0) return 0;
  return segment_->FindRecord(Bytes(name), static_cast<size_t>(length), slot);
}

int32_t IndexCore::RemoveFolder(const char* folder, uint16_t length) {
  if (!folder && length) return Fail(kErrorBadArgument);
  if (!EnsureWritable()) return 0;
  return Result(segment_->RemoveFolder(Bytes(folder ? folder : ""), length));
}

int32_t IndexCore::RemoveAll() {
  if (!EnsureWritable()) return 0;
  return Result(segment_->RemoveAll());
}

int32_t IndexCore::IsStopWord(const char* word, uint8_t length) {
  if (!IsOpen() || !word) return 0;
  return segment_->IsStopWord(Bytes(word), length);
}

}  // namespace varnix
