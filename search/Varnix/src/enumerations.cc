// Enumerations of records, fields and words. Each object keeps its own
// cursors, so enumerations on different objects never disturb each other.
#include <cstring>
#include <new>
#include <string_view>

#include "error_codes.h"
#include "index_core.h"

namespace varnix {

int32_t IndexCore::EnumRecords(int32_t first, const char** name, uint16_t* length) {
  if (name) *name = nullptr;
  if (length) *length = 0;
  if (!IsOpen()) return 0;
  if (first) recordChunk_ = recordOffset_ = 0;
  EntryView e;
  while (recordChunk_ < segment_->ChunkCount()) {
    if (!segment_->ReadRecord(recordChunk_, recordOffset_, &e)) {
      ++recordChunk_;
      recordOffset_ = 0;
      continue;
    }
    recordOffset_ += static_cast<uint32_t>(kRecordEntryHead + e.length);
    if (e.removed) continue;
    if (name) *name = e.name;
    if (length) *length = e.length;
    return -1;
  }
  return 0;
}

int32_t IndexCore::EnumFields(int32_t first, const char** name, uint16_t* length) {
  if (name) *name = nullptr;
  if (length) *length = 0;
  if (!IsOpen()) return -1;
  if (first) fieldOffset_ = 0;
  EntryView e;
  if (!segment_->ReadField(fieldOffset_, &e)) {
    fieldOffset_ = 0;
    if (!segment_->ReadField(0, &e)) return -1;
  }
  if (name) *name = e.name;
  if (length) *length = e.length;
  fieldOffset_ += static_cast<uint32_t>(kFieldEntryHead + e.length);
  if (fieldOffset_ >= segment_->FieldTableUsed()) fieldOffset_ = 0;
  return -1;
}

int32_t IndexCore::EnumWords(const char* pattern, const char** word, uint8_t* length) {
  if (word) *word = nullptr;
  if (length) *length = 0;
  if (!IsOpen()) return 0;
  try {
    return NextWord(pattern, word, length);
  } catch (const std::bad_alloc&) {
    // A reader maps word tables as it reaches them. The enumeration ends.
    wordPattern_ = WordPattern::kNone;
    if (word) *word = nullptr;
    if (length) *length = 0;
    return Fail(kErrorResources);
  }
}

int32_t IndexCore::NextWord(const char* pattern, const char** word, uint8_t* length) {
  if (pattern) {
    wordPattern_ = WordPattern::kNone;
    wordBucket_ = 0;
    wordOffset_ = 0;
    size_t n = std::strlen(pattern);
    if (n == 0) {
      wordPattern_ = WordPattern::kStopWords;
      wordBucket_ = 1;
    } else {
      bool lead = pattern[0] == '*';
      bool trail = pattern[n - 1] == '*';
      if (!lead && !trail) return 0;
      std::string_view stem(pattern, n);
      if (lead) stem.remove_prefix(1);
      if (trail && !stem.empty()) stem.remove_suffix(1);
      if (stem.empty() || stem.size() > static_cast<size_t>(maxWordLen_)) return 0;
      wordStem_.clear();
      for (char c : stem) {
        unsigned char mapped = segment_->CharTable()[static_cast<unsigned char>(c)];
        if (mapped == 0) return 0;
        wordStem_.push_back(static_cast<char>(mapped));
      }
      wordPattern_ = lead && trail ? WordPattern::kSubstring : lead ? WordPattern::kSuffix : WordPattern::kPrefix;
    }
  }
  if (wordPattern_ == WordPattern::kNone) return 0;

  if (wordPattern_ == WordPattern::kStopWords) {
    for (; wordBucket_ < kBuckets; ++wordBucket_, wordOffset_ = 0) {
      uint32_t stop = segment_->StopBlockSize(wordBucket_);
      uint32_t at = static_cast<uint32_t>(kWordEntryHead) + wordOffset_;
      if (at + static_cast<uint32_t>(wordBucket_) <= stop) {
        if (word) *word = reinterpret_cast<const char*>(segment_->WordTableData(wordBucket_) + at);
        if (length) *length = static_cast<uint8_t>(wordBucket_);
        wordOffset_ += static_cast<uint32_t>(wordBucket_);
        return -1;
      }
    }
    return 0;
  }

  const std::string_view stem(wordStem_);
  for (; wordBucket_ < kBuckets; ++wordBucket_, wordOffset_ = 0) {
    const unsigned char* table = segment_->WordTableData(wordBucket_);
    uint32_t used = segment_->WordTableUsed(wordBucket_);
    if (wordOffset_ < segment_->StopBlockSize(wordBucket_)) wordOffset_ = segment_->StopBlockSize(wordBucket_);
    while (wordOffset_ < used && used - wordOffset_ >= kWordEntryHead) {
      uint8_t n = table[wordOffset_ + kWordLengthOffset];
      if (used - wordOffset_ - kWordEntryHead < n) break;
      std::string_view text(reinterpret_cast<const char*>(table + wordOffset_ + kWordEntryHead), n);
      wordOffset_ += static_cast<uint32_t>(kWordEntryHead + n);
      bool match = false;
      if (text.size() >= stem.size()) {
        switch (wordPattern_) {
          case WordPattern::kPrefix: match = text.starts_with(stem); break;
          case WordPattern::kSuffix: match = text.ends_with(stem); break;
          default: match = text.find(stem) != std::string_view::npos; break;
        }
      }
      if (match) {
        if (word) *word = text.data();
        if (length) *length = n;
        return -1;
      }
    }
  }
  return 0;
}

}  // namespace varnix
