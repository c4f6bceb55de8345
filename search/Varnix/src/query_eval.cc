// Query evaluation: tokenizer, parser and the evaluation of terms, wildcards,
// paths, zones, dates and between queries into per-record hit lists.
#include "query_eval.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/byte_order.h"
#include "error_codes.h"
#include "log_file.h"

namespace varnix {

using common::LoadU16Le;
using common::LoadU32Le;

namespace {

constexpr char kDateMarker[] = "<DATE>";
constexpr size_t kDateMarkerLength = 6;
constexpr size_t kDateLength = 10;
// More digits than this in a NEAR distance mean "as far as a hit can reach".
constexpr int kNearDigitsLimit = 9;
constexpr uint32_t kNearUnlimited = 0xFFFF;
constexpr int kMaxNesting = 200;

uint64_t Pack(uint32_t position, uint32_t zone) { return static_cast<uint64_t>(position) << 16 | (zone & 0xFFFF); }

bool IsOperatorChar(unsigned char c) {
  return c == '&' || c == '(' || c == ')' || c == ',' || c == '/' || c == '<' || c == '[' || c == ']' || c == '^' ||
         c == '|';
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// "dd/mm/yyyy" as "yyyymmdd", or empty when the text is not such a date.
std::string DateKey(const char* d) {
  for (size_t i = 0; i < kDateLength; ++i) {
    bool slash = i == 2 || i == 5;
    if (slash ? d[i] != '/' : (d[i] < '0' || d[i] > '9')) return {};
  }
  return std::string(d + 6, 4) + std::string(d + 3, 2) + std::string(d, 2);
}

}  // namespace

void RecordTable::Refresh(const IndexSegment& segment) {
  const IndexHeader& h = segment.Header();
  uint64_t chunkTotal = 0;
  for (uint32_t c = 0; c < segment.ChunkCount(); ++c) chunkTotal += segment.ChunkUsed(c);
  uint64_t now[4] = {h.records, segment.RecordChanges(), chunkTotal, h.lastPosition};
  if (!records.empty() && std::memcmp(now, key, sizeof now) == 0) return;
  std::memcpy(key, now, sizeof now);
  records.clear();
  // Never more entries than the chunks can hold (the count may be damaged).
  records.reserve(std::min<uint64_t>(h.records, chunkTotal / kRecordEntryHead));
  complete = true;
  for (uint32_t c = 0; c < segment.ChunkCount() && records.size() < h.records; ++c) {
    uint32_t used = segment.ChunkUsed(c);
    for (uint32_t off = 0; off < used && records.size() < h.records;) {
      EntryView e;
      if (!segment.ReadRecord(c, off, &e)) break;
      records.push_back(RecordRef{e.start, c, off, e.removed});
      off += static_cast<uint32_t>(kRecordEntryHead) + e.length;
    }
  }
  if (records.size() < h.records) complete = false;
  // Starts must ascend; a damaged entry ends the usable records there.
  for (size_t i = 1; i < records.size(); ++i) {
    if (records[i].start < records[i - 1].start) {
      records.resize(i);
      complete = false;
      break;
    }
  }
  uint64_t last = h.lastPosition == kNewIndexLastPosition ? 0 : static_cast<uint64_t>(h.lastPosition) + 1;
  if (!records.empty() && last < records.back().start) last = records.back().start;
  end = static_cast<uint32_t>(std::min<uint64_t>(last, UINT32_MAX));
}

const IndexFile* PostingFiles::Get(const IndexSegment& segment, int bucket, int* error) {
  if (generation_ != segment.MergeGeneration()) {
    Clear();
    generation_ = segment.MergeGeneration();
  }
  auto& slot = files_[bucket];
  if (!slot) {
    auto file = std::make_unique<IndexFile>();
    std::string path = segment.PostingPath(bucket);
    if (int err = file->OpenForReading(path, 0, 0)) {
      LogFailure(err > 0 ? err : EIO, path);
      *error = kErrorFileOpen;
      return nullptr;
    }
    slot = std::move(file);
  }
  return slot.get();
}

void PostingFiles::Clear() {
  for (auto& f : files_) f.reset();
}

QueryEvaluator::QueryEvaluator(IndexSegment& segment, const RecordTable& table, PostingFiles& postings,
                               uint32_t first, uint32_t last)
    : segment_(segment), table_(table), postings_(postings), first_(first), last_(last) {}

bool QueryEvaluator::IsWordChar(unsigned char c) const { return segment_.CharTable()[c] != 0 && !IsOperatorChar(c); }

bool QueryEvaluator::IsTokenChar(unsigned char c) const { return IsWordChar(c) || c == '*' || IsOperatorChar(c); }

void QueryEvaluator::SkipBlanks() {
  while (query_[at_] && IsBlank(query_[at_])) ++at_;
}

char QueryEvaluator::Peek() {
  while (query_[at_] && !IsTokenChar(static_cast<unsigned char>(query_[at_]))) ++at_;
  return query_[at_];
}

bool QueryEvaluator::ReadNumber(uint32_t* value) {
  SkipBlanks();
  int digits = 0;
  uint64_t v = 0;
  while (query_[at_] >= '0' && query_[at_] <= '9') {
    if (++digits <= kNearDigitsLimit) v = v * 10 + static_cast<uint64_t>(query_[at_] - '0');
    ++at_;
  }
  SkipBlanks();
  if (query_[at_] != ',') return false;
  ++at_;
  *value = digits == 0 ? 1 : digits > kNearDigitsLimit ? kNearUnlimited : static_cast<uint32_t>(v);
  return true;
}

bool QueryEvaluator::Evaluate(const char* query, ListSet* out) {
  query_ = query;
  at_ = 0;
  error_ = 0;
  long depth = 0;
  for (const char* p = query; *p; ++p) depth += *p == '(' ? 1 : *p == ')' ? -1 : 0;
  if (depth != 0) return false;

  Space records;
  records.firstId = first_;
  for (uint32_t i = first_; i <= last_ && i < table_.records.size(); ++i) records.starts.push_back(table_.records[i].start);
  records.end = last_ + 1 < table_.records.size() ? table_.records[last_ + 1].start : table_.end;
  recordSpace_ = std::move(records);

  ListSet result;
  Kind k = Expression(&result, false);
  if (k == Kind::kFail) return false;
  if (query_[at_] != '\0') return false;  // a ')' or ']' without its opener
  if (k == Kind::kDropped) {
    error_ = lastTermStopWord_ ? kErrorStopWordsOnly : 0;
    return false;
  }
  *out = std::move(result);
  return true;
}

QueryEvaluator::Kind QueryEvaluator::Expression(ListSet* out, bool stopAtBracket) {
  // Nesting is bounded so that no query can exhaust the stack.
  if (++depth_ > kMaxNesting) return Fail(0);
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{depth_};
  enum class Op { kPhrase, kAnd, kOr, kNear };
  bool have = false, droppedAny = false, waitingOperand = false;
  Op op = Op::kPhrase;
  uint32_t gap = 0, within = 1;
  ListSet result;
  for (;;) {
    char c = Peek();
    if (c == '\0' || c == ')' || c == ']' || (c == '[' && stopAtBracket)) break;
    if (c == '&' || c == '|' || c == ',') {
      if (waitingOperand || (!have && !droppedAny)) return Fail(0);
      ++at_;
      if (c == ',' && !ReadNumber(&within)) return Fail(0);
      op = c == '&' ? Op::kAnd : c == '|' ? Op::kOr : Op::kNear;
      waitingOperand = true;
      continue;
    }
    bool negate = false;
    while (Peek() == '^') {
      negate = !negate;
      ++at_;
    }
    ListSet p;
    Kind k = Primary(&p);
    if (k == Kind::kFail) return k;
    if (k == Kind::kDropped) {
      // A dropped stop word leaves a gap in a phrase; an operator waiting
      // for it waits for the next operand.
      droppedAny = true;
      if (have && op == Op::kPhrase) ++gap;
      if (waitingOperand) waitingOperand = false, droppedAny = true;
      continue;
    }
    lastTermStopWord_ = false;
    if (negate) p.Negate();
    if (!have) {
      result = std::move(p);
      have = true;
    } else {
      switch (op) {
        case Op::kPhrase:
          if (!PhraseSets(result, p, gap, &result)) return Fail(0);
          break;
        case Op::kAnd:
          result = AndSets(result, p);
          break;
        case Op::kOr:
          result = OrSets(std::move(result), std::move(p));
          break;
        case Op::kNear:
          if (!NearSets(result, p, within, &result)) return Fail(0);
          break;
      }
    }
    op = Op::kPhrase;
    gap = 0;
    waitingOperand = false;
  }
  if (waitingOperand) return Fail(0);
  if (!have) return droppedAny ? Kind::kDropped : Fail(0);
  *out = std::move(result);
  return Kind::kOk;
}

QueryEvaluator::Kind QueryEvaluator::Primary(ListSet* out) {
  char c = Peek();
  if (c == '(') {
    ++at_;
    Kind k = Expression(out, false);
    if (k == Kind::kFail) return k;
    if (Peek() != ')') return Fail(0);
    ++at_;
    return k;
  }
  if (c == '/') return ZoneQuery(out);
  if (c == '<') return DateRange(out);
  if (c == '[') return Between(out);
  size_t begin = at_;
  while (query_[at_] && (IsWordChar(static_cast<unsigned char>(query_[at_])) || query_[at_] == '*')) ++at_;
  if (at_ == begin) return Fail(0);
  std::string term(query_ + begin, at_ - begin);
  if (term.front() == '*' || term.back() == '*') return Wildcard(term, out);
  return Term(term, out);
}

bool QueryEvaluator::AppendPostings(int bucket, uint32_t offset, std::vector<uint64_t>* out) {
  uint32_t used = segment_.WordTableUsed(bucket);
  if (offset > used || used - offset < kWordEntryHead) return true;
  const unsigned char* entry = segment_.WordTableData(bucket) + offset;
  uint32_t first = LoadU32Le(entry + kWordFirstOffset);
  uint32_t count = LoadU32Le(entry + kWordCountOffset);
  if (count == 0 || first == kNoPosting) return true;
  int err = 0;
  const IndexFile* file = postings_.Get(segment_, bucket, &err);
  if (!file) {
    error_ = err;
    return false;
  }
  uint32_t zoneCode = segment_.Header().zoneCode;
  uint64_t size = PostingSize(zoneCode);
  uint64_t begin = first * size;
  // A count beyond the file (a damaged index) is cut to what is there.
  if (begin >= file->Size()) return true;
  uint64_t n = std::min<uint64_t>(count, (file->Size() - begin) / size);
  const unsigned char* p = file->Data() + begin;
  out->reserve(out->size() + n);
  for (uint64_t i = 0; i < n; ++i, p += size) {
    uint32_t zone = zoneCode == 1 ? p[4] : zoneCode == 2 ? LoadU16Le(p + 4) : 0;
    out->push_back(Pack(LoadU32Le(p), zone));
  }
  return true;
}

void QueryEvaluator::Distribute(std::vector<uint64_t>& postings, bool sorted, const Space& space,
                                ListSet* out) const {
  out->defaultNegated = false;
  out->lists.clear();
  if (space.starts.empty()) return;
  if (!sorted && !std::is_sorted(postings.begin(), postings.end())) std::sort(postings.begin(), postings.end());
  const std::vector<uint32_t>& starts = space.starts;
  size_t cur = 0;
  uint64_t curEnd = starts.size() > 1 ? starts[1] : space.end;
  for (uint64_t packed : postings) {
    uint32_t position = static_cast<uint32_t>(packed >> 16);
    uint32_t zone = static_cast<uint32_t>(packed & 0xFFFF);
    if (position < starts[0] || position >= space.end) continue;
    if (zoneActive_ && !zoneFilter_[zone]) continue;
    if (position >= curEnd || position < starts[cur]) {
      cur = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), position) - starts.begin()) - 1;
      curEnd = cur + 1 < starts.size() ? starts[cur + 1] : space.end;
    }
    uint32_t id = space.firstId + static_cast<uint32_t>(cur);
    if (out->lists.empty() || out->lists.back().record != id) out->lists.push_back(RecordList{id, false, {}});
    out->lists.back().hits.push_back(
        Hit{static_cast<int32_t>(position - starts[cur]), static_cast<uint16_t>(zoneActive_ ? zone : 0), 1});
  }
}

QueryEvaluator::Kind QueryEvaluator::Term(const std::string& term, ListSet* out) {
  *out = ListSet{};
  if (term.size() > kMaxWordLength) return Kind::kOk;
  unsigned char word[kMaxWordLength];
  for (size_t i = 0; i < term.size(); ++i) word[i] = segment_.CharTable()[static_cast<unsigned char>(term[i])];
  WordLookup w = segment_.LookupWord(word, term.size());
  if (w.outcome != ProbeOutcome::kFound) return Kind::kOk;
  if (w.stopWord) {
    lastTermStopWord_ = true;
    return Kind::kDropped;
  }
  std::vector<uint64_t> postings;
  if (!AppendPostings(w.bucket, w.offset, &postings)) return Kind::kFail;
  Distribute(postings, false, recordSpace_, out);
  return Kind::kOk;
}

QueryEvaluator::Kind QueryEvaluator::Wildcard(const std::string& term, ListSet* out) {
  *out = ListSet{};
  bool leading = term.front() == '*';
  bool trailing = term.back() == '*';
  size_t b = term.find_first_not_of('*');
  if (b == std::string::npos) return Fail(0);  // stars only
  std::string stem = term.substr(b, term.find_last_not_of('*') - b + 1);
  if (stem.find('*') != std::string::npos) return Fail(0);
  for (char& ch : stem) ch = static_cast<char>(segment_.CharTable()[static_cast<unsigned char>(ch)]);
  const size_t n = stem.size();
  std::vector<uint64_t> postings;
  for (int bucket = 0; bucket < kBuckets; ++bucket) {
    segment_.Progress(kProgressWildcard, bucket);
    if (segment_.Cancelled()) break;
    const unsigned char* table = segment_.WordTableData(bucket);
    uint32_t used = segment_.WordTableUsed(bucket);
    for (uint32_t off = segment_.StopBlockSize(bucket); off + kWordEntryHead <= used;) {
      const unsigned char* entry = table + off;
      uint32_t len = entry[kWordLengthOffset];
      if (used - off - kWordEntryHead < len) break;
      const char* w = reinterpret_cast<const char*>(entry + kWordEntryHead);
      bool match = false;
      if (len >= n && len > 0 && w[0] != '/' && w[0] != '<') {
        if (!leading) {
          match = std::memcmp(w, stem.data(), n) == 0;
        } else if (!trailing) {
          match = std::memcmp(w + len - n, stem.data(), n) == 0;
        } else {
          match = std::string_view(w, len).find(stem) != std::string_view::npos;
        }
      }
      if (match && !AppendPostings(bucket, off, &postings)) {
        // A posting file that cannot be mapped fails the term only when
        // nothing was collected.
        if (postings.empty()) return Kind::kFail;
        error_ = 0;
      }
      off += static_cast<uint32_t>(kWordEntryHead) + len;
    }
  }
  std::sort(postings.begin(), postings.end());
  Distribute(postings, true, recordSpace_, out);
  return Kind::kOk;
}

QueryEvaluator::Kind QueryEvaluator::ZoneQuery(ListSet* out) {
  ++at_;  // the '/'
  bool anchored = query_[at_] != '/';
  if (!anchored) ++at_;
  std::vector<std::string> segments;
  for (;;) {
    size_t begin = at_;
    while (query_[at_] && query_[at_] != '/' && query_[at_] != '[') ++at_;
    size_t end = at_;
    while (end > begin && IsBlank(query_[end - 1])) --end;
    if (end == begin || end - begin > 254) return Fail(0);
    segments.push_back("/" + std::string(query_ + begin, end - begin));
    if (query_[at_] != '/') break;
    ++at_;
  }
  if (query_[at_] != '[') return Fail(0);
  ++at_;

  if (!fieldSpace_) {
    fieldSpace_ = std::make_unique<Space>();
    uint32_t used = segment_.FieldTableUsed();
    for (uint32_t off = 0; off < used;) {
      EntryView e;
      if (!segment_.ReadField(off, &e)) break;
      if (!fieldSpace_->starts.empty() && e.start < fieldSpace_->starts.back()) break;
      fieldSpace_->starts.push_back(e.start);
      fieldSpace_->numbers.push_back(e.second);
      off += static_cast<uint32_t>(kFieldEntryHead) + e.length;
    }
    fieldSpace_->end = segment_.Header().fieldPositionCounter;
  }
  // The path is matched in the field position space, without a filter.
  bool outerActive = zoneActive_;
  zoneActive_ = false;
  ListSet fields;
  bool first = true;
  for (const std::string& seg : segments) {
    ListSet one;
    WordLookup w = segment_.LookupWord(reinterpret_cast<const unsigned char*>(seg.data()), seg.size());
    if (w.outcome == ProbeOutcome::kFound && !w.stopWord) {
      std::vector<uint64_t> postings;
      if (!AppendPostings(w.bucket, w.offset, &postings)) return Kind::kFail;
      Distribute(postings, false, *fieldSpace_, &one);
    }
    if (first && anchored) {
      for (RecordList& l : one.lists) {
        l.hits.erase(std::remove_if(l.hits.begin(), l.hits.end(), [](const Hit& h) { return h.position != 0; }),
                     l.hits.end());
      }
    }
    if (first) {
      fields = std::move(one);
    } else {
      PhraseSets(fields, one, 0, &fields);
    }
    first = false;
  }
  zoneActive_ = outerActive;

  std::vector<uint8_t> filter(0x10000, 0);
  for (const RecordList& l : fields.lists) {
    if (!l.hits.empty() && l.record < fieldSpace_->numbers.size()) filter[fieldSpace_->numbers[l.record] & 0xFFFF] = 1;
  }
  std::swap(filter, zoneFilter_);
  std::swap(outerActive, zoneActive_);
  zoneActive_ = true;
  Kind k = Expression(out, false);
  std::swap(filter, zoneFilter_);
  zoneActive_ = outerActive;
  if (k == Kind::kFail) return k;
  if (Peek() != ']') return Fail(0);
  ++at_;
  return k;
}

QueryEvaluator::Kind QueryEvaluator::DateRange(ListSet* out) {
  ++at_;  // the '<'
  std::string keys[2];
  for (std::string& key : keys) {
    SkipBlanks();
    if (std::strlen(query_ + at_) < kDateLength) return Fail(0);
    key = DateKey(query_ + at_);
    if (key.empty()) return Fail(0);
    at_ += kDateLength;
  }
  SkipBlanks();
  if (query_[at_] != '>') return Fail(0);
  ++at_;

  *out = ListSet{};
  WordLookup marker = segment_.LookupWord(reinterpret_cast<const unsigned char*>(kDateMarker), kDateMarkerLength);
  if (marker.outcome != ProbeOutcome::kFound || marker.stopWord) return Kind::kOk;
  std::vector<uint64_t> offsets;
  if (!AppendPostings(marker.bucket, marker.offset, &offsets)) return Kind::kFail;
  std::vector<uint32_t> kept;
  const unsigned char* table = segment_.WordTableData(kDateBucket);
  uint32_t used = segment_.WordTableUsed(kDateBucket);
  for (uint64_t packed : offsets) {
    uint32_t offset = static_cast<uint32_t>(packed >> 16);
    if (offset > used || used - offset < kWordEntryHead + kDateLength) continue;
    if (table[offset + kWordLengthOffset] != kDateLength) continue;
    std::string key = DateKey(reinterpret_cast<const char*>(table + offset + kWordEntryHead));
    if (!key.empty() && key >= keys[0] && key <= keys[1]) kept.push_back(offset);
  }
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  std::vector<uint64_t> postings;
  for (uint32_t offset : kept) {
    if (!AppendPostings(kDateBucket, offset, &postings)) return Kind::kFail;
  }
  std::sort(postings.begin(), postings.end());
  Distribute(postings, true, recordSpace_, out);
  return Kind::kOk;
}

QueryEvaluator::Kind QueryEvaluator::Between(ListSet* out) {
  ++at_;  // the '['
  ListSet parts[3];
  for (int i = 0; i < 3; ++i) {
    Kind k = Expression(&parts[i], i == 0);
    if (k == Kind::kFail) return k;
    if (k == Kind::kDropped) parts[i] = ListSet{};
    char want = i == 0 ? '[' : ']';
    if (Peek() != want) return Fail(0);
    ++at_;
  }
  if (!BetweenSets(parts[0], parts[1], parts[2], out)) return Fail(0);
  return Kind::kOk;
}

}  // namespace varnix
