/* The index engine's object interface and the records that cross the
 * library boundary with it.
 *
 * IndexObject is an abstract class whose virtual functions are declared in
 * slot order and nothing else (no virtual destructor), so a client compiled
 * separately calls them by slot. Objects are made and destroyed only through
 * CreateIndexObject / DestroyIndexObject exported by libVarnix.so.
 *
 * Integer results: 1 success, 0 failure (the object keeps an error code),
 * or a count (-1 when no index is open) where the operation says so. */
#ifndef EVIDENCE_SUITE_INDEX_OBJECT_H
#define EVIDENCE_SUITE_INDEX_OBJECT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 256 bytes, one per byte value: 0 marks a separator, any other value is the
 * normalised form of a word character. Entry 0 must be 0. */
typedef unsigned char CharTable[256];

/* A position inside a record's word stream (8 bytes exactly). */
typedef struct Hit {
  int32_t position; /* relative to the start of its record */
  uint16_t zone;    /* the posting's zone while a zone filter is active, else 0 */
  uint16_t span;    /* word positions covered: 1 for a word, more for a phrase */
} Hit;

/* One result as SearchToList hands it out. */
typedef struct ResultListItem {
  Hit* hits;
  int32_t hitCount;
  int32_t reserved; /* padding, 0 */
  const char* name; /* points into the index's record chunk */
  int32_t nameLength; /* 16-bit length in a 32-bit field */
  int32_t stamp;
} ResultListItem;

/* The caller's result list; its item array is allocated with malloc/realloc
 * by the engine and freed by the caller with free(). */
typedef struct ResultList {
  ResultListItem* items;
  int32_t count;
  int32_t totalHits;
} ResultList;

/* Progress callback: called while postings are merged (once per bucket) and
 * at the points where a long search lets the caller react. It may call
 * Cancel on the object. */
typedef void (*IndexProgressCallback)(void* userData, int32_t stage, int32_t value);

/* Stages reported to the progress callback. */
#define VARNIX_PROGRESS_MERGE 1    /* value: the bucket just merged */
#define VARNIX_PROGRESS_WILDCARD 2 /* value: the bucket a wildcard scans next */
#define VARNIX_PROGRESS_LIST 10    /* SearchToList into an empty list with a non-null
                                      window: value 0 before sorting, then the count */

#ifdef __cplusplus
}  /* extern "C" */

static_assert(sizeof(Hit) == 8, "Hit layout");
static_assert(offsetof(Hit, position) == 0 && offsetof(Hit, zone) == 4 && offsetof(Hit, span) == 6,
              "Hit layout");
static_assert(sizeof(ResultListItem) == 32, "ResultListItem layout");
static_assert(offsetof(ResultListItem, hits) == 0 && offsetof(ResultListItem, hitCount) == 8 &&
                  offsetof(ResultListItem, reserved) == 12 && offsetof(ResultListItem, name) == 16 &&
                  offsetof(ResultListItem, nameLength) == 24 && offsetof(ResultListItem, stamp) == 28,
              "ResultListItem layout");
static_assert(sizeof(ResultList) == 16, "ResultList layout");
static_assert(offsetof(ResultList, items) == 0 && offsetof(ResultList, count) == 8 &&
                  offsetof(ResultList, totalHits) == 12,
              "ResultList layout");

class IndexObject {
 public:
  /*  0 */ virtual IndexObject* ClearError() = 0;
  /*  1 */ virtual int32_t GetError() = 0;
  /*  2 */ virtual int32_t IsReadOnly() = 0;
  /*  3 */ virtual const char* GetPath() = 0;
  /*  4 */ virtual const char* GetLangName() = 0;
  /*  5 */ virtual const unsigned char* GetAlpha() = 0;
  /*  6 */ virtual int32_t MaxWordLen() = 0;
  /*  7 */ virtual int32_t MinWordLen() = 0;
  /*  8 */ virtual IndexObject* SetWordLens(int32_t maximum, int32_t minimum) = 0;
  /*  9 */ virtual int32_t GetIndexParam() = 0;
  /* 10 */ virtual int32_t Records() = 0;
  /* 11 */ virtual int32_t Fields() = 0;
  /* 12 */ virtual int32_t Removed() = 0;
  /* 13 */ virtual int64_t RecordsSize() = 0;
  /* 14 */ virtual int64_t WordsSize() = 0;
  /* 15 */ virtual int32_t Words() = 0;
  /* 16 */ virtual int32_t UniqWords() = 0;
  /* 17 */ virtual void Lock() = 0;
  /* 18 */ virtual void Unlock() = 0;
  /* 19 */ virtual int32_t RemoveRecord(const char* name, int32_t length) = 0;
  /* 20 */ virtual int32_t RestoreRecord(const char* name, int32_t length, int32_t stamp) = 0;
  /* 21 */ virtual int32_t GetRecordStamp(const char* name, int32_t length, int32_t* stamp) = 0;
  /* 22 */ virtual int32_t SetRecordStamp(const char* name, int32_t length, int32_t stamp) = 0;
  /* 23 */ virtual int32_t PutRecord(const char* name, uint16_t length, int32_t stamp, uint32_t size) = 0;
  /* 24 */ virtual int32_t PutWord(const char* word, uint8_t length, int32_t position, int32_t zone) = 0;
  /* 25 */ virtual int32_t DeleteIndex() = 0;
  /* 26 */ virtual int32_t OpenIndex(int32_t mode, const char* languageName, const unsigned char* charTable,
                                     uint32_t maximum, uint32_t minimum, int32_t parameter) = 0;
  /* 27 */ virtual int32_t CloseIndex() = 0;
  /* 28 */ virtual int32_t BeginWrite() = 0;
  /* 29 */ virtual int32_t FindRecord(const char* name, int32_t length, int32_t* slot) = 0;
  /* 30 */ virtual int32_t EnumRecords(int32_t first, const char** name, uint16_t* length) = 0;
  /* 31 */ virtual int32_t EnumFields(int32_t first, const char** name, uint16_t* length) = 0;
  /* 32 */ virtual int32_t PutField(const char* path, uint16_t length) = 0;
  /* 33 */ virtual int32_t EnumWords(const char* pattern, const char** word, uint8_t* length) = 0;
  /* 34 */ virtual int32_t IsStopWord(const char* word, uint8_t length) = 0;
  /* 35 */ virtual int32_t Search(const char* query, int32_t* count, int32_t* hits) = 0;
  /* 36 */ virtual int32_t GetResult(uint32_t index, const char** name, uint16_t* length, int32_t* stamp) = 0;
  /* 37 */ virtual int32_t GetResultHits(uint32_t index, const Hit** hits, int32_t* count) = 0;
  /* 38 */ virtual int32_t RemoveFolder(const char* folder, uint16_t length) = 0;
  /* 39 */ virtual int32_t RemoveAll() = 0;
  /* 40 */ virtual int32_t SortResults(int16_t mode) = 0;
  /* 41 */ virtual void Reserved(int32_t unused) = 0;
  /* 42 */ virtual int32_t SearchToList(void* window, const char* query, ResultList* list, int16_t sortMode) = 0;
  /* 43 */ virtual int32_t SearchFirst(const char* query, int32_t* count, int32_t* found, int32_t* hits) = 0;
  /* 44 */ virtual int32_t SearchNext(const char* query, uint32_t* count, int32_t* found, int32_t* hits) = 0;
  /* 45 */ virtual void Cancel() = 0;

 protected:
  IndexObject() = default;
  ~IndexObject() = default;  // not virtual: destroyed only through DestroyIndexObject
};

/* The 46 slots and nothing else: one table pointer. */
static_assert(sizeof(IndexObject) == sizeof(void*), "IndexObject holds only its table pointer");

extern "C" {
#endif /* __cplusplus */

#ifdef __cplusplus
#define VARNIX_OBJECT IndexObject
#else
typedef struct IndexObject IndexObject;
#define VARNIX_OBJECT IndexObject
#endif

/* A new object for the index directory `path` (null only when memory is
 * short; a bad path gives an object with its error code set). */
VARNIX_OBJECT* CreateIndexObject(const char* path, int32_t safeUpdate);
/* Closes the index as CloseIndex does and releases the object (null allowed). */
void DestroyIndexObject(VARNIX_OBJECT* object);
/* Sets (or clears, with a null callback) the object's progress callback. */
void SetIndexProgressCallback(VARNIX_OBJECT* object, IndexProgressCallback callback, void* userData);
/* The score of result `index` of the last search (the index wraps as in
 * GetResult): hits + hits / (record words - 1). 1 with *score set, 0 while
 * no valid result of that index exists. */
int32_t GetResultScore(VARNIX_OBJECT* object, uint32_t index, float* score);
/* For an index opened for writing with safeUpdate: its next close (or the
 * close that runs now, when called from the progress callback) keeps the
 * index exactly as it was before this update, and a merge that runs stops.
 * 1, or 0 with error 2 when no safe update is open. An update in place
 * cannot be undone. */
int32_t DiscardIndexChanges(VARNIX_OBJECT* object);

#undef VARNIX_OBJECT

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* EVIDENCE_SUITE_INDEX_OBJECT_H */
