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

/* One line per slot: what it gives on success and on failure, and what it
 * leaves behind. "eN": the object's error code becomes N (GetError):
 *   e0 (the code stays 0) a query that is not valid
 *   e1 memory, or a file that cannot be made, grown or mapped
 *   e2 bad argument, no index open, not open for writing, or damaged structure
 *   e3 path of 252 characters or more, record name above 0x7FFF bytes
 *   e4 header file cannot be opened     e5 header file of the wrong size
 *   e6 index file or directory cannot be opened, made or used (another writer, a file that is not a
 *      regular file or larger than the header says)
 *   e7 record present with the same stamp    e8 index being closed or changed by a writer
 *   e10 query of stop words only
 * Operations that change records (19, 20, 22, 23, 38, 39) switch a reader to writing with BeginWrite
 * first. Names, words and hits handed out point into the index's mapped files or the object's results:
 * they stay valid until the index changes, the next search starts or the index closes. */
class IndexObject {
 public:
  // Sets the error code to 0; returns the object.
  /*  0 */ virtual IndexObject* ClearError() = 0;
  // The error code of the last failure (0: none, see above); changes nothing.
  /*  1 */ virtual int32_t GetError() = 0;
  // 1 while no index is open or it is open for reading, 0 while it is open for writing.
  /*  2 */ virtual int32_t IsReadOnly() = 0;
  // The directory as given with '/' appended ("" when the path was refused); never null.
  /*  3 */ virtual const char* GetPath() = 0;
  // The open index's language name (in the mapped language file); null when no index is open.
  /*  4 */ virtual const char* GetLangName() = 0;
  // The open index's 256-byte CharTable (in the mapped language file); null when no index is open.
  /*  5 */ virtual const unsigned char* GetAlpha() = 0;
  // The maximum word length: the header's once an index opened, else the last one set.
  /*  6 */ virtual int32_t MaxWordLen() = 0;
  // The minimum word length: the header's once an index opened, else the last one set.
  /*  7 */ virtual int32_t MinWordLen() = 0;
  // Stores both lengths in the object (an index that opens replaces them); returns the object.
  /*  8 */ virtual IndexObject* SetWordLens(int32_t maximum, int32_t minimum) = 0;
  // The header's parameter; -1 when no index is open.
  /*  9 */ virtual int32_t GetIndexParam() = 0;
  // Records put, removed ones included; -1 when no index is open.
  /* 10 */ virtual int32_t Records() = 0;
  // Fields put; -1 when no index is open.
  /* 11 */ virtual int32_t Fields() = 0;
  // Records marked removed; -1 when no index is open.
  /* 12 */ virtual int32_t Removed() = 0;
  // The sizes given to PutRecord, summed, / 1024; -1 when no index is open.
  /* 13 */ virtual int64_t RecordsSize() = 0;
  // The lengths of the words put, summed, / 1024; -1 when no index is open.
  /* 14 */ virtual int64_t WordsSize() = 0;
  // Postings in the posting files as of the last open or merge; -1 when no index is open.
  /* 15 */ virtual int32_t Words() = 0;
  // Distinct words, stop words included; -1 when no index is open.
  /* 16 */ virtual int32_t UniqWords() = 0;
  // Enters the object's lock (recursive); searches and SortResults take it themselves.
  /* 17 */ virtual void Lock() = 0;
  // Leaves the object's lock.
  /* 18 */ virtual void Unlock() = 0;
  // 1: the record, not removed before, is marked removed; 0: none such, or e2 (null name, no index), BeginWrite's e.
  /* 19 */ virtual int32_t RemoveRecord(const char* name, int32_t length) = 0;
  // 1: the record of that name and stamp is unmarked (removed or not); 0: none such, or e2, or BeginWrite's e.
  /* 20 */ virtual int32_t RestoreRecord(const char* name, int32_t length, int32_t stamp) = 0;
  // 1 with *stamp: the record exists and is not removed; 0 (*stamp untouched) otherwise, e2 with no index.
  /* 21 */ virtual int32_t GetRecordStamp(const char* name, int32_t length, int32_t* stamp) = 0;
  // 1: the record, not removed, gets the stamp; 0: none such, or e2 (null name, no index), or BeginWrite's e.
  /* 22 */ virtual int32_t SetRecordStamp(const char* name, int32_t length, int32_t stamp) = 0;
  // 1: a new current record (an older one of the name: removed); 0 with e2, e3, e7 (same stamp: unmarked), e1.
  /* 23 */ virtual int32_t PutRecord(const char* name, uint16_t length, int32_t stamp, uint32_t size) = 0;
  // 1: occurrence added (before a first record: a new stop word); 0 outside the length limits, e2 (not writing), e1.
  /* 24 */ virtual int32_t PutWord(const char* word, uint8_t length, int32_t position, int32_t zone) = 0;
  // 1: index closed, the directory's files and empty subdirectories and itself deleted; 0: no index, or close's e.
  /* 25 */ virtual int32_t DeleteIndex() = 0;
  // 1: open (mode 2: made, for writing; 3: for reading); 0: already open (unchanged), or e2, e1, e4, e5, e6, e8.
  /* 26 */ virtual int32_t OpenIndex(int32_t mode, const char* languageName, const unsigned char* charTable,
                                     uint32_t maximum, uint32_t minimum, int32_t parameter) = 0;
  // 1: merged, written back, unmapped (or nothing open); 0 with e, and the next call frees it; read-only after both.
  /* 27 */ virtual int32_t CloseIndex() = 0;
  // 1: the index (open or not) opened again for writing; 0: e6 (another writer) or other e, open for reading.
  /* 28 */ virtual int32_t BeginWrite() = 0;
  // 1: the record exists, not removed, else 0; *slot = record-hash slot + 1 (not if the hash is full); e2: no index.
  /* 29 */ virtual int32_t FindRecord(const char* name, int32_t length, int32_t* slot) = 0;
  // -1 (found) with the next record not removed, name in its chunk (first != 0: from the start); 0 after the last.
  /* 30 */ virtual int32_t EnumRecords(int32_t first, const char** name, uint16_t* length) = 0;
  // Always -1: the field at the cursor, which moves on and wraps (null: no fields or no index); count with Fields.
  /* 31 */ virtual int32_t EnumFields(int32_t first, const char** name, uint16_t* length) = 0;
  // The path's field number, made when new (after a PutRecord, while it fits the zones); 0, e2 (no '/'), e1.
  /* 32 */ virtual int32_t PutField(const char* path, uint16_t length) = 0;
  // Pattern "abc*" "*abc" "*abc*" ("": stop words) starts, null goes on: -1 with a word; 0 at the end, e1.
  /* 33 */ virtual int32_t EnumWords(const char* pattern, const char** word, uint8_t* length) = 0;
  // 1 when the bytes, as given, are a stop word; 0 otherwise and when no index is open; never sets an error.
  /* 34 */ virtual int32_t IsStopWord(const char* word, uint8_t length) = 0;
  // 1 with *count results, *hits hits (valid until the next search or close); 0, e0 (bad query), e2, e1, e6, e8, e10.
  /* 35 */ virtual int32_t Search(const char* query, int32_t* count, int32_t* hits) = 0;
  // 1 with result `index`'s name (in its chunk), length, stamp (count to 2 count - 1 wrap to 0); 0, outputs zeroed.
  /* 36 */ virtual int32_t GetResult(uint32_t index, const char** name, uint16_t* length, int32_t* stamp) = 0;
  // 1 with result `index`'s hits (held by the results) and count; 0 with both zeroed when there is no such result.
  /* 37 */ virtual int32_t GetResultHits(uint32_t index, const Hit** hits, int32_t* count) = 0;
  // 1 after marking removed the records right in the folder ('/', ASCII case ignored); 0 with e2 or BeginWrite's e.
  /* 38 */ virtual int32_t RemoveFolder(const char* folder, uint16_t length) = 0;
  // 1 after marking every record removed; 0 with e2 (no index) or BeginWrite's e.
  /* 39 */ virtual int32_t RemoveAll() = 0;
  // 1: sorted (1 by name, 2 by score, equal scores by name; else unchanged); 0: no valid results, or e1 (order kept).
  /* 40 */ virtual int32_t SortResults(int16_t mode) = 0;
  // Does nothing.
  /* 41 */ virtual void Reserved(int32_t unused) = 0;
  // 1: the list filled in sortMode's order (items from realloc, the caller frees them); 0 with count 0, e as 43.
  /* 42 */ virtual int32_t SearchToList(void* window, const char* query, ResultList* list, int16_t sortMode) = 0;
  // 1: records 0 to *count - 1 searched (0: all), *count covered, *found results, *hits; 0 with e as 35, never e8.
  /* 43 */ virtual int32_t SearchFirst(const char* query, int32_t* count, int32_t* found, int32_t* hits) = 0;
  // 1: *count more records (0: the rest) searched, results appended, *count covered; 0: nothing to go on from, or e.
  /* 44 */ virtual int32_t SearchNext(const char* query, uint32_t* count, int32_t* found, int32_t* hits) = 0;
  // Sets the cancel flag, which ends a running wildcard scan or merge (also from the progress callback).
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
