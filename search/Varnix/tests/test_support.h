// Helpers for the index engine's tests: scratch directories, a character
// table, raw file access and an object handle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "IndexObject.h"

namespace varnix_test {

// A fresh directory below the temp directory, removed with its contents.
class ScratchDir {
 public:
  // Below `root` when given, else below the temp directory.
  explicit ScratchDir(const std::string& root = "");
  ~ScratchDir();
  const std::string& Path() const { return path_; }
  // Path of the index directory inside it (not created).
  std::string Index() const { return path_ + "/idx"; }

 private:
  std::string path_;
};

void RemoveTree(const std::string& path);

// "/dev/shm" when it is a writable directory, else "" (the temp directory):
// for tests that open an index's ~140 files again many times.
std::string MemoryRoot();

// Letters fold to lower case; digits and letters are word characters.
const unsigned char* LatinTable();

std::vector<unsigned char> ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::vector<unsigned char>& bytes);
bool Exists(const std::string& path);
uint64_t FileSize(const std::string& path);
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
