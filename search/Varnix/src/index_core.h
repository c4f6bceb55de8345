// The engine behind the index object: life cycle of the index in one
// directory (create, open, switch to writing, close, delete), the object
// lock, the error code, the coordination with other processes through the
// shared state block, and the enumerations. File work is done by
// IndexSegment. A plain class: the slots that callers reach by number are
// adapters over it in c_api.cc, which also keep exceptions from crossing the
// library boundary.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "IndexObject.h"
#include "platform/mapped_file.h"
#include "query_eval.h"
#include "segment.h"
#include "shared_state.h"

namespace varnix {

inline constexpr size_t kMaxPathLength = 252;
inline constexpr uint16_t kLongestRecordName = 0x7FFF;
inline constexpr int kOpenCreate = 2;
inline constexpr int kOpenExisting = 3;
inline constexpr int kCloseWaitSleeps = 101;
inline constexpr uint32_t kCloseWaitMillis = 100;

class IndexCore {
 public:
  IndexCore(const char* path, int32_t safeUpdate);
  ~IndexCore();

  void ClearError();
  int32_t GetError();
  int32_t IsReadOnly();
  const char* GetPath();
  const char* GetLangName();
  const unsigned char* GetAlpha();
  int32_t MaxWordLen();
  int32_t MinWordLen();
  void SetWordLens(int32_t maximum, int32_t minimum);
  int32_t GetIndexParam();
  int32_t Records();
  int32_t Fields();
  int32_t Removed();
  int64_t RecordsSize();
  int64_t WordsSize();
  int32_t Words();
  int32_t UniqWords();
  void Lock();
  void Unlock();
  int32_t RemoveRecord(const char* name, int32_t length);
  int32_t RestoreRecord(const char* name, int32_t length, int32_t stamp);
  int32_t GetRecordStamp(const char* name, int32_t length, int32_t* stamp);
  int32_t SetRecordStamp(const char* name, int32_t length, int32_t stamp);
  int32_t PutRecord(const char* name, uint16_t length, int32_t stamp, uint32_t size);
  int32_t PutWord(const char* word, uint8_t length, int32_t position, int32_t zone);
  int32_t DeleteIndex();
  int32_t OpenIndex(int32_t mode, const char* languageName, const unsigned char* charTable, uint32_t maximum,
                    uint32_t minimum, int32_t parameter);
  int32_t CloseIndex();
  int32_t BeginWrite();
  int32_t FindRecord(const char* name, int32_t length, int32_t* slot);
  int32_t EnumRecords(int32_t first, const char** name, uint16_t* length);
  int32_t EnumFields(int32_t first, const char** name, uint16_t* length);
  int32_t PutField(const char* path, uint16_t length);
  int32_t EnumWords(const char* pattern, const char** word, uint8_t* length);
  int32_t IsStopWord(const char* word, uint8_t length);
  int32_t Search(const char* query, int32_t* count, int32_t* hits);
  int32_t GetResult(uint32_t index, const char** name, uint16_t* length, int32_t* stamp);
  int32_t GetResultHits(uint32_t index, const Hit** hits, int32_t* count);
  int32_t RemoveFolder(const char* folder, uint16_t length);
  int32_t RemoveAll();
  int32_t SortResults(int16_t mode);
  int32_t SearchToList(void* window, const char* query, ResultList* list, int16_t sortMode);
  int32_t SearchFirst(const char* query, int32_t* count, int32_t* found, int32_t* hits);
  int32_t SearchNext(const char* query, uint32_t* count, int32_t* found, int32_t* hits);
  void Cancel();

  // The boundary records a failure it caught (memory: kErrorResources).
  void SetError(int code) { error_ = code; }

  void SetProgress(IndexProgressCallback callback, void* user);
  int32_t ResultScore(uint32_t index, float* score);
  // Safe update only: the next close leaves the index as it was before the
  // update, and a merge that runs stops. 1, or 0 with error 2 when no safe
  // update is open for writing.
  int32_t DiscardChanges();
  // For tests: the shared state block, when the object has one.
  SharedState& Shared() { return shared_; }

 private:
  bool IsOpen() const { return segment_ && segment_->IsOpen(); }
  int32_t Fail(int code) {
    error_ = code;
    return 0;
  }
  // Takes the segment's error into the object (and clears it there).
  int32_t Result(int32_t value);
  // Switches to writing when the object is read-only; false on failure.
  bool EnsureWritable();
  // An update in place changes files that readers have mapped: from its
  // first change on, their searches are refused (error 8), not only from
  // its close on.
  void WarnReaders() {
    if (!readersWarned_ && segment_ && segment_->IsWritable() && !segment_->IsSafeUpdate()) WarnReadersNow();
  }
  void WarnReadersNow();
  bool readersWarned_ = false;
  int32_t OpenSegment(bool create);
  int MapLanguageFile();
  void UnmapLanguage();
  void FreeSegment();
  bool WaitWhileClosing();

  // Searching (search_results.cc).
  struct SearchResult {
    std::vector<Hit> hits;
    float score = 0;
    uint32_t record = 0;  // index into recordTable_
  };
  // Evaluates the query over records first..last and appends the results.
  // Returns 1, or 0 with error_ set (0 for a query that is not valid).
  int32_t EvaluateRange(const char* query, uint32_t first, uint32_t last, int32_t* hits);
  int32_t SearchWholeIndex(const char* query);
  bool RefreshRecords();  // false with error 1 when memory runs out
  const SearchResult* ResultAt(uint32_t index) const;
  // Drops results and mapped posting files (before the segment closes).
  void ReleaseSearch();
  // SortResults with valid results and mode 1 or 2; may throw bad_alloc.
  void SortValidResults(int16_t mode);
  // EnumWords; may throw bad_alloc.
  int32_t NextWord(const char* pattern, const char** word, uint8_t* length);

  std::unique_ptr<IndexSegment> segment_;
  std::recursive_mutex lock_;
  int error_ = 0;
  int32_t readOnly_ = 1;
  int32_t safeUpdate_ = 0;
  SharedState shared_;
  uint16_t longestRecordName_ = kLongestRecordName;
  int32_t maxWordLen_ = 0;
  int32_t minWordLen_ = 0;
  platform::MappedFile language_;
  const char* languageName_ = nullptr;
  const unsigned char* charTable_ = nullptr;
  std::string path_;
  std::string basePath_;
  int segmentCount_ = 0;
  bool resultsValid_ = false;
  RecordTable recordTable_;
  PostingFiles postingFiles_;
  std::vector<SearchResult> results_;
  uint32_t searchedEnd_ = 0;  // one past the last record searched
  int32_t lastHits_ = 0;
  IndexProgressCallback progress_ = nullptr;
  void* progressUser_ = nullptr;

  // Enumeration cursors.
  uint32_t recordChunk_ = 0;
  uint32_t recordOffset_ = 0;
  uint32_t fieldOffset_ = 0;
  enum class WordPattern { kNone, kStopWords, kPrefix, kSuffix, kSubstring };
  WordPattern wordPattern_ = WordPattern::kNone;
  std::string wordStem_;
  int wordBucket_ = 0;
  uint32_t wordOffset_ = 0;
};

}  // namespace varnix
