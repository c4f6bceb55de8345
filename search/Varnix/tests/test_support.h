// Helpers for the index engine's tests: a scratch directory for an index,
// a character table, little-endian fields of raw files and an object handle.
// Files are read and written with the suite's file helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "IndexObject.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace varnix_test {

using testing_support::Exists;
using testing_support::FileSize;
using testing_support::MemoryRoot;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// A scratch directory (made with mkdtemp, removed with its contents) for an
// index; the index's shared state block goes with it.
class ScratchDir : public testing_support::TempDir {
 public:
  // Below `root` when given, else on tmpfs where there is one (MemoryRoot):
  // every close of an index flushes it to the disk, and the tests close
  // indexes thousands of times. The engine works the same on either.
  explicit ScratchDir(const std::string& root = "") : TempDir("varnix_test", root.empty() ? MemoryRoot() : root) {}
  ~ScratchDir();
  // Path of the index directory inside it (not created).
  std::string Index() const { return path() + "/idx"; }
};

// Letters fold to lower case; digits and letters are word characters.
const unsigned char* LatinTable();

uint32_t U32At(const std::vector<unsigned char>& bytes, size_t offset);
uint16_t U16At(const std::vector<unsigned char>& bytes, size_t offset);

struct ObjectDeleter {
  void operator()(IndexObject* o) const { DestroyIndexObject(o); }
};
using ObjectPtr = std::unique_ptr<IndexObject, ObjectDeleter>;

ObjectPtr MakeObject(const std::string& dir, bool safeUpdate = false);
// Creates an index (language "english", words 2..40 characters).
ObjectPtr CreateIndex(const std::string& dir, bool safeUpdate = false, uint32_t maxLen = 40, uint32_t minLen = 2);
// Opens an existing index (for reading).
ObjectPtr OpenIndex(const std::string& dir, bool safeUpdate = false);

// Convenience calls with std::string arguments, for an IndexObject from the
// library or a varnix::IndexCore linked into the test.
template <typename Object>
int32_t PutRecord(Object* o, const std::string& name, int32_t stamp = 1, uint32_t size = 100) {
  return o->PutRecord(name.data(), static_cast<uint16_t>(name.size()), stamp, size);
}
template <typename Object>
int32_t PutWord(Object* o, const std::string& word, int32_t position, int32_t zone = 0) {
  return o->PutWord(word.data(), static_cast<uint8_t>(word.size()), position, zone);
}
template <typename Object>
int32_t PutField(Object* o, const std::string& path) {
  return o->PutField(path.data(), static_cast<uint16_t>(path.size()));
}
template <typename Object>
std::vector<std::string> AllRecords(Object* o) {
  std::vector<std::string> out;
  const char* name;
  uint16_t n;
  for (int32_t first = 1; o->EnumRecords(first, &name, &n) == -1; first = 0) out.emplace_back(name, n);
  return out;
}
template <typename Object>
std::vector<std::string> AllWords(Object* o, const std::string& pattern) {
  std::vector<std::string> out;
  const char* word;
  uint8_t n;
  for (const char* p = pattern.c_str(); o->EnumWords(p, &word, &n) == -1; p = nullptr) out.emplace_back(word, n);
  return out;
}

}  // namespace varnix_test
