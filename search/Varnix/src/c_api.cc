// The library's boundary: the exports and the object's slots. Every slot is
// an adapter over varnix::IndexCore that lets no exception out (a caller
// compiled separately could not catch it): anything thrown becomes a failure
// with error 1 (memory, or a resource the system refused). The slots are
// declared in IndexObject.h's order; that order is the binary interface.
#include <new>

#include "IndexObject.h"
#include "error_codes.h"
#include "index_core.h"

#include "suite_export.h"
#define VARNIX_EXPORT SUITE_EXTERN_C SUITE_EXPORT

namespace varnix {
namespace {

class IndexObjectSlots final : public IndexObject {
 public:
  IndexObjectSlots(const char* path, int32_t safeUpdate) : core_(path, safeUpdate) {}

  IndexCore& Core() { return core_; }

  IndexObject* ClearError() override {
    Guarded(0, [&] { core_.ClearError(); return 0; });
    return this;
  }
  int32_t GetError() override {
    return Guarded<int32_t>(0, [&] { return core_.GetError(); });
  }
  int32_t IsReadOnly() override {
    return Guarded<int32_t>(0, [&] { return core_.IsReadOnly(); });
  }
  const char* GetPath() override {
    return Guarded<const char*>(nullptr, [&] { return core_.GetPath(); });
  }
  const char* GetLangName() override {
    return Guarded<const char*>(nullptr, [&] { return core_.GetLangName(); });
  }
  const unsigned char* GetAlpha() override {
    return Guarded<const unsigned char*>(nullptr, [&] { return core_.GetAlpha(); });
  }
  int32_t MaxWordLen() override {
    return Guarded<int32_t>(0, [&] { return core_.MaxWordLen(); });
  }
  int32_t MinWordLen() override {
    return Guarded<int32_t>(0, [&] { return core_.MinWordLen(); });
  }
  IndexObject* SetWordLens(int32_t maximum, int32_t minimum) override {
    Guarded(0, [&] { core_.SetWordLens(maximum, minimum); return 0; });
    return this;
  }
  int32_t GetIndexParam() override {
    return Guarded<int32_t>(0, [&] { return core_.GetIndexParam(); });
  }
  int32_t Records() override {
    return Guarded<int32_t>(0, [&] { return core_.Records(); });
  }
  int32_t Fields() override {
    return Guarded<int32_t>(0, [&] { return core_.Fields(); });
  }
  int32_t Removed() override {
    return Guarded<int32_t>(0, [&] { return core_.Removed(); });
  }
  int64_t RecordsSize() override {
    return Guarded<int64_t>(0, [&] { return core_.RecordsSize(); });
  }
  int64_t WordsSize() override {
    return Guarded<int64_t>(0, [&] { return core_.WordsSize(); });
  }
  int32_t Words() override {
    return Guarded<int32_t>(0, [&] { return core_.Words(); });
  }
  int32_t UniqWords() override {
    return Guarded<int32_t>(0, [&] { return core_.UniqWords(); });
  }
  void Lock() override {
    Guarded(0, [&] { core_.Lock(); return 0; });
  }
  void Unlock() override {
    Guarded(0, [&] { core_.Unlock(); return 0; });
  }
  int32_t RemoveRecord(const char* name, int32_t length) override {
    return Guarded<int32_t>(0, [&] { return core_.RemoveRecord(name, length); });
  }
  int32_t RestoreRecord(const char* name, int32_t length, int32_t stamp) override {
    return Guarded<int32_t>(0, [&] { return core_.RestoreRecord(name, length, stamp); });
  }
  int32_t GetRecordStamp(const char* name, int32_t length, int32_t* stamp) override {
    return Guarded<int32_t>(0, [&] { return core_.GetRecordStamp(name, length, stamp); });
  }
  int32_t SetRecordStamp(const char* name, int32_t length, int32_t stamp) override {
    return Guarded<int32_t>(0, [&] { return core_.SetRecordStamp(name, length, stamp); });
  }
  int32_t PutRecord(const char* name, uint16_t length, int32_t stamp, uint32_t size) override {
    return Guarded<int32_t>(0, [&] { return core_.PutRecord(name, length, stamp, size); });
  }
  int32_t PutWord(const char* word, uint8_t length, int32_t position, int32_t zone) override {
    return Guarded<int32_t>(0, [&] { return core_.PutWord(word, length, position, zone); });
  }
  int32_t DeleteIndex() override {
    return Guarded<int32_t>(0, [&] { return core_.DeleteIndex(); });
  }
  int32_t OpenIndex(int32_t mode, const char* languageName, const unsigned char* charTable, uint32_t maximum, uint32_t minimum, int32_t parameter) override {
    return Guarded<int32_t>(0, [&] { return core_.OpenIndex(mode, languageName, charTable, maximum, minimum, parameter); });
  }
  int32_t CloseIndex() override {
    return Guarded<int32_t>(0, [&] { return core_.CloseIndex(); });
  }
  int32_t BeginWrite() override {
    return Guarded<int32_t>(0, [&] { return core_.BeginWrite(); });
  }
  int32_t FindRecord(const char* name, int32_t length, int32_t* slot) override {
    return Guarded<int32_t>(0, [&] { return core_.FindRecord(name, length, slot); });
  }
  int32_t EnumRecords(int32_t first, const char** name, uint16_t* length) override {
    return Guarded<int32_t>(0, [&] { return core_.EnumRecords(first, name, length); });
  }
  int32_t EnumFields(int32_t first, const char** name, uint16_t* length) override {
    return Guarded<int32_t>(0, [&] { return core_.EnumFields(first, name, length); });
  }
  int32_t PutField(const char* path, uint16_t length) override {
    return Guarded<int32_t>(0, [&] { return core_.PutField(path, length); });
  }
  int32_t EnumWords(const char* pattern, const char** word, uint8_t* length) override {
    return Guarded<int32_t>(0, [&] { return core_.EnumWords(pattern, word, length); });
  }
  int32_t IsStopWord(const char* word, uint8_t length) override {
    return Guarded<int32_t>(0, [&] { return core_.IsStopWord(word, length); });
  }
  int32_t Search(const char* query, int32_t* count, int32_t* hits) override {
    return Guarded<int32_t>(0, [&] { return core_.Search(query, count, hits); });
  }
  int32_t GetResult(uint32_t index, const char** name, uint16_t* length, int32_t* stamp) override {
    return Guarded<int32_t>(0, [&] { return core_.GetResult(index, name, length, stamp); });
  }
  int32_t GetResultHits(uint32_t index, const Hit** hits, int32_t* count) override {
    return Guarded<int32_t>(0, [&] { return core_.GetResultHits(index, hits, count); });
  }
  int32_t RemoveFolder(const char* folder, uint16_t length) override {
    return Guarded<int32_t>(0, [&] { return core_.RemoveFolder(folder, length); });
  }
  int32_t RemoveAll() override {
    return Guarded<int32_t>(0, [&] { return core_.RemoveAll(); });
  }
  int32_t SortResults(int16_t mode) override {
    return Guarded<int32_t>(0, [&] { return core_.SortResults(mode); });
  }
  void Reserved(int32_t unused) override {}
  int32_t SearchToList(void* window, const char* query, ResultList* list, int16_t sortMode) override {
    return Guarded<int32_t>(0, [&] { return core_.SearchToList(window, query, list, sortMode); });
  }
  int32_t SearchFirst(const char* query, int32_t* count, int32_t* found, int32_t* hits) override {
    return Guarded<int32_t>(0, [&] { return core_.SearchFirst(query, count, found, hits); });
  }
  int32_t SearchNext(const char* query, uint32_t* count, int32_t* found, int32_t* hits) override {
    return Guarded<int32_t>(0, [&] { return core_.SearchNext(query, count, found, hits); });
  }
  void Cancel() override {
    Guarded(0, [&] { core_.Cancel(); return 0; });
  }

 private:
  // Runs one call into the core; `failed` is the slot's result when it threw.
  template <typename T, typename Call>
  T Guarded(T failed, Call call) noexcept {
    try {
      return call();
    } catch (...) {
      core_.SetError(kErrorResources);
      return failed;
    }
  }

  IndexCore core_;
};

IndexObjectSlots* Slots(IndexObject* object) {
  // Only objects made by CreateIndexObject exist.
  return static_cast<IndexObjectSlots*>(object);
}

}  // namespace
}  // namespace varnix

VARNIX_EXPORT IndexObject* CreateIndexObject(const char* path, int32_t safeUpdate) {
  try {
    return new varnix::IndexObjectSlots(path, safeUpdate);
  } catch (...) {
    return nullptr;
  }
}

VARNIX_EXPORT void DestroyIndexObject(IndexObject* object) {
  if (!object) return;
  delete varnix::Slots(object);
}

VARNIX_EXPORT void SetIndexProgressCallback(IndexObject* object, IndexProgressCallback callback, void* userData) {
  if (object) varnix::Slots(object)->Core().SetProgress(callback, userData);
}

VARNIX_EXPORT int32_t GetResultScore(IndexObject* object, uint32_t index, float* score) {
  if (!object) return 0;
  try {
    return varnix::Slots(object)->Core().ResultScore(index, score);
  } catch (...) {
    varnix::Slots(object)->Core().SetError(varnix::kErrorResources);
    return 0;
  }
}

VARNIX_EXPORT int32_t DiscardIndexChanges(IndexObject* object) {
  if (!object) return 0;
  try {
    return varnix::Slots(object)->Core().DiscardChanges();
  } catch (...) {
    varnix::Slots(object)->Core().SetError(varnix::kErrorResources);
    return 0;
  }
}
