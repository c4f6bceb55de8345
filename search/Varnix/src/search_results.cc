// The search operations of the object: whole-index and stepwise searches,
// collection of the per-record lists into results, sorting and the result
// accessors.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "error_codes.h"
#include "index_core.h"

namespace varnix {

namespace {

bool NameLess(const char* a, uint16_t an, const char* b, uint16_t bn) {
  int c = std::memcmp(a, b, std::min(an, bn));
  return c != 0 ? c < 0 : an < bn;
}

}  // namespace

void IndexCore::ReleaseSearch() {
  results_.clear();
  results_.shrink_to_fit();
  postingFiles_.Clear();
  recordTable_ = RecordTable{};
  resultsValid_ = false;
  searchedEnd_ = 0;
}

bool IndexCore::RefreshRecords() {
  try {
    recordTable_.Refresh(*segment_);
    return true;
  } catch (const std::bad_alloc&) {
    recordTable_ = RecordTable{};
    Fail(kErrorResources);
    return false;
  }
}

int32_t IndexCore::EvaluateRange(const char* query, uint32_t first, uint32_t last, int32_t* hits) {
  *hits = 0;
  const std::vector<RecordRef>& records = recordTable_.records;
  if (last >= records.size()) return Fail(kErrorBadArgument);  // a record chunk ended early
  try {
    QueryEvaluator evaluator(*segment_, recordTable_, postingFiles_, first, last);
    ListSet set;
    if (!evaluator.Evaluate(query, &set)) return Fail(evaluator.Error());
    int64_t total = 0;
    auto collect = [&](uint32_t i, RecordList* list) {
      if (records[i].removed) return;
      bool negated = list ? list->negated : set.defaultNegated;
      size_t n = list ? list->hits.size() : 0;
      if (negated ? n != 0 : n == 0) return;
      SearchResult r;
      r.record = i;
      if (!negated && list) r.hits = std::move(list->hits);
      uint64_t next = i + 1 < records.size() ? records[i + 1].start : recordTable_.end;
      uint64_t d = next - records[i].start;
      float h = static_cast<float>(r.hits.size());
      r.score = d > 1 ? h + h / static_cast<float>(d - 1) : 0.0f;
      total += static_cast<int64_t>(r.hits.size());
      results_.push_back(std::move(r));
    };
    if (set.defaultNegated) {
      size_t k = 0;
      for (uint32_t i = first; i <= last; ++i) {
        while (k < set.lists.size() && set.lists[k].record < i) ++k;
        collect(i, k < set.lists.size() && set.lists[k].record == i ? &set.lists[k] : nullptr);
      }
    } else {
      for (RecordList& l : set.lists) {
        if (l.record >= first && l.record <= last) collect(l.record, &l);
      }
    }
    *hits = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
  } catch (const std::bad_alloc&) {
    results_.clear();
    return Fail(kErrorResources);
  }
  return 1;
}

int32_t IndexCore::SearchWholeIndex(const char* query) {
  results_.clear();
  lastHits_ = 0;
  if (int code = segment_->MergePending()) {
    segment_->error = kNoError;
    return Fail(code);
  }
  uint32_t records = segment_->Header().records;
  searchedEnd_ = records;
  if (records == 0) return 1;
  if (!RefreshRecords()) return 0;
  return EvaluateRange(query, 0, records - 1, &lastHits_);
}

int32_t IndexCore::Search(const char* query, int32_t* count, int32_t* hits) {
  if (!IsOpen() || !query) return Fail(kErrorBadArgument);
  // The counts in the shared block tell a reader that a writer changed the
  // index; the writer itself (there is one) always has the current counts.
  if (shared_.IsOpen() && !segment_->IsWritable() &&
      (shared_.Get(SharedField::kClosing) == 1 ||
       shared_.Get(SharedField::kRecords) != static_cast<int32_t>(segment_->Header().records) ||
       shared_.Get(SharedField::kRemoved) != static_cast<int32_t>(segment_->Header().removed))) {
    return Fail(kErrorBusy);
  }
  resultsValid_ = false;
  segment_->ClearCancel();
  if (count) *count = 0;
  if (hits) *hits = 0;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (shared_.IsOpen()) shared_.Add(SharedField::kSearches, 1);
  int32_t result = SearchWholeIndex(query);
  if (shared_.IsOpen()) shared_.Add(SharedField::kSearches, -1);
  if (!result) return 0;
  if (count) *count = static_cast<int32_t>(results_.size());
  if (hits) *hits = lastHits_;
  resultsValid_ = true;
  return 1;
}

int32_t IndexCore::SearchFirst(const char* query, int32_t* count, int32_t* found, int32_t* hits) {
  if (!IsOpen() || !query) return Fail(kErrorBadArgument);
  resultsValid_ = false;
  segment_->ClearCancel();
  if (found) *found = 0;
  if (hits) *hits = 0;
  results_.clear();
  // Word counts include the postings still buffered, which the posting
  // files do not hold yet: they are merged first, as Search does.
  if (int code = segment_->MergePending()) {
    segment_->error = kNoError;
    return Fail(code);
  }
  uint32_t records = segment_->Header().records;
  uint32_t n = count && *count > 0 ? static_cast<uint32_t>(*count) : records;
  if (n > records) n = records;
  searchedEnd_ = n;
  int32_t h = 0;
  if (n > 0) {
    if (!RefreshRecords()) return 0;
    if (!EvaluateRange(query, 0, n - 1, &h)) return 0;
  }
  if (count) *count = static_cast<int32_t>(n);
  if (found) *found = static_cast<int32_t>(results_.size());
  if (hits) *hits = h;
  resultsValid_ = true;
  return 1;
}

int32_t IndexCore::SearchNext(const char* query, uint32_t* count, int32_t* found, int32_t* hits) {
  if (!resultsValid_ || !IsOpen() || !query) return 0;
  uint32_t records = segment_->Header().records;
  if (searchedEnd_ >= records) {
    if (count) *count = records;
    if (found) *found = static_cast<int32_t>(results_.size());
    if (hits) *hits = 0;
    return 1;
  }
  uint32_t remaining = records - searchedEnd_;
  uint32_t n = count && *count > 0 && *count < remaining ? *count : remaining;
  resultsValid_ = false;
  if (!RefreshRecords()) return 0;
  int32_t h = 0;
  if (!EvaluateRange(query, searchedEnd_, searchedEnd_ + n - 1, &h)) return 0;
  searchedEnd_ += n;
  if (count) *count = searchedEnd_;
  if (found) *found = static_cast<int32_t>(results_.size());
  if (hits) *hits = h;
  resultsValid_ = true;
  return 1;
}

int32_t IndexCore::SearchToList(void* window, const char* query, ResultList* list, int16_t sortMode) {
  if (!IsOpen() || !query || !list) return Fail(kErrorBadArgument);
  std::lock_guard<std::recursive_mutex> guard(lock_);
  resultsValid_ = false;
  segment_->ClearCancel();
  const bool wasEmpty = list->count == 0;
  list->count = 0;
  list->totalHits = 0;
  if (!SearchWholeIndex(query)) return 0;
  resultsValid_ = true;
  // The list is filled in the sorted order, so the caller sees it sorted.
  const bool notify = window != nullptr && wasEmpty;
  if (notify) segment_->Progress(VARNIX_PROGRESS_LIST, 0);
  if (!SortResults(sortMode)) {
    resultsValid_ = false;
    return 0;
  }
  size_t n = results_.size();
  if (n > 0) {
    void* grown = std::realloc(list->items, n * sizeof(ResultListItem));
    if (!grown) {
      resultsValid_ = false;
      return Fail(kErrorResources);
    }
    list->items = static_cast<ResultListItem*>(grown);
  }
  for (size_t i = 0; i < n; ++i) {
    const SearchResult& r = results_[i];
    const RecordRef& ref = recordTable_.records[r.record];
    EntryView e;
    segment_->ReadRecord(ref.chunk, ref.offset, &e);
    ResultListItem& item = list->items[i];
    item.hits = r.hits.empty() ? nullptr : const_cast<Hit*>(r.hits.data());
    item.hitCount = static_cast<int32_t>(r.hits.size());
    item.reserved = 0;
    item.name = e.name;
    item.nameLength = e.length;
    item.stamp = static_cast<int32_t>(e.second);
  }
  list->count = static_cast<int32_t>(n);
  list->totalHits = lastHits_;
  if (notify) segment_->Progress(VARNIX_PROGRESS_LIST, list->count);
  return 1;
}

const IndexCore::SearchResult* IndexCore::ResultAt(uint32_t index) const {
  if (!resultsValid_ || !segment_) return nullptr;
  uint64_t n = results_.size();
  uint64_t i = index;
  if (i >= n) i -= n;  // count .. 2 * count - 1 stand for 0 .. count - 1
  return i < n ? &results_[i] : nullptr;
}

int32_t IndexCore::GetResult(uint32_t index, const char** name, uint16_t* length, int32_t* stamp) {
  if (name) *name = nullptr;
  if (length) *length = 0;
  if (stamp) *stamp = 0;
  const SearchResult* r = ResultAt(index);
  if (!r) return 0;
  const RecordRef& ref = recordTable_.records[r->record];
  EntryView e;
  if (!segment_->ReadRecord(ref.chunk, ref.offset, &e)) return 0;
  if (name) *name = e.name;
  if (length) *length = e.length;
  if (stamp) *stamp = static_cast<int32_t>(e.second);
  return 1;
}

int32_t IndexCore::ResultScore(uint32_t index, float* score) {
  const SearchResult* r = ResultAt(index);
  if (!r) return 0;
  if (score) *score = r->score;
  return 1;
}

int32_t IndexCore::GetResultHits(uint32_t index, const Hit** hits, int32_t* count) {
  if (hits) *hits = nullptr;
  if (count) *count = 0;
  const SearchResult* r = ResultAt(index);
  if (!r) return 0;
  if (hits) *hits = r->hits.empty() ? nullptr : r->hits.data();
  if (count) *count = static_cast<int32_t>(r->hits.size());
  return 1;
}

int32_t IndexCore::SortResults(int16_t mode) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (!resultsValid_) return 0;
  if (mode != 1 && mode != 2) return 1;
  try {
    SortValidResults(mode);
  } catch (const std::bad_alloc&) {
    return Fail(kErrorResources);  // the results stay, in their old order
  }
  return 1;
}

void IndexCore::SortValidResults(int16_t mode) {
  struct Key {
    const char* name;
    uint16_t length;
  };
  std::vector<Key> keys(recordTable_.records.size());
  for (const SearchResult& r : results_) {
    const RecordRef& ref = recordTable_.records[r.record];
    EntryView e;
    if (segment_->ReadRecord(ref.chunk, ref.offset, &e)) keys[r.record] = Key{e.name, e.length};
    else keys[r.record] = Key{"", 0};
  }
  auto byName = [&](const SearchResult& a, const SearchResult& b) {
    const Key& x = keys[a.record];
    const Key& y = keys[b.record];
    return NameLess(x.name, x.length, y.name, y.length);
  };
  if (mode == 1) {
    std::sort(results_.begin(), results_.end(), byName);
  } else {
    std::sort(results_.begin(), results_.end(), [&](const SearchResult& a, const SearchResult& b) {
      if (a.score != b.score) return a.score > b.score;
      return byName(a, b);
    });
  }
}

}  // namespace varnix
