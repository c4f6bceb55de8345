// The library's exports.
#include <new>

#include "IndexObject.h"
#include "index_object_impl.h"

#include "suite_export.h"
#define VARNIX_EXPORT SUITE_EXTERN_C SUITE_EXPORT

VARNIX_EXPORT IndexObject* CreateIndexObject(const char* path, int32_t safeUpdate) {
  try {
    return new varnix::IndexObjectImpl(path, safeUpdate);
  } catch (...) {
    return nullptr;
  }
}

VARNIX_EXPORT void DestroyIndexObject(IndexObject* object) {
  if (!object) return;
  // Only objects made by CreateIndexObject exist.
  delete static_cast<varnix::IndexObjectImpl*>(object);
}

VARNIX_EXPORT void SetIndexProgressCallback(IndexObject* object, IndexProgressCallback callback, void* userData) {
  if (object) static_cast<varnix::IndexObjectImpl*>(object)->SetProgress(callback, userData);
}

VARNIX_EXPORT int32_t GetResultScore(IndexObject* object, uint32_t index, float* score) {
  if (!object) return 0;
  return static_cast<varnix::IndexObjectImpl*>(object)->ResultScore(index, score);
}

VARNIX_EXPORT int32_t DiscardIndexChanges(IndexObject* object) {
  if (!object) return 0;
  return static_cast<varnix::IndexObjectImpl*>(object)->DiscardChanges();
}
