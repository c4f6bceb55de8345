#include "test_support.h"

#include <atomic>
#include <cstring>

#include "common/byte_order.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/file_info.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "shared_state.h"

namespace varnix_test {

ScratchDir::ScratchDir(const std::string& root) {
  static std::atomic<int> counter{0};
  // On tmpfs where there is one: every close of an index flushes it to the
  // disk, and the tests close indexes thousands of times. The engine works
  // the same on either.
  std::string base = root;
  if (base.empty()) base = MemoryRoot();
  if (base.empty()) base = platform::TempDirectory();
  path_ = base + "/varnix-test-" + std::to_string(platform::CurrentProcessId()) + "-" + std::to_string(counter++);
  RemoveTree(path_);
  (void)platform::MakeDirectory(path_);
}

ScratchDir::~ScratchDir() {
  RemoveTree(path_);
  // The index's shared state block would outlive the test otherwise.
  (void)platform::SharedMemoryBlock::RemoveIfUnused(varnix::SharedStateName(varnix::NormaliseDirectory(Index())));
}

std::string MemoryRoot() {
  platform::FileInfo info;
  if (!platform::GetFileInfo("/dev/shm", &info).ok() || info.kind != platform::FileKind::kDirectory) return "";
  std::string probe = "/dev/shm/varnix-test-probe-" + std::to_string(platform::CurrentProcessId());
  if (!platform::MakeDirectory(probe).ok()) return "";
  (void)platform::RemoveDirectory(probe);
  return "/dev/shm";
}

void RemoveTree(const std::string& path) {
  platform::DirectoryReader reader;
  if (platform::DirectoryReader::Open(path, &reader).ok()) {
    platform::DirectoryEntry e;
    while (reader.Next(&e).ok()) {
      if (e.name == "." || e.name == "..") continue;
      std::string child = path + "/" + e.name;
      if (e.kind == platform::FileKind::kDirectory) {
        RemoveTree(child);
      } else {
        (void)platform::RemoveFile(child);
      }
    }
  }
  (void)platform::RemoveDirectory(path);
}

const unsigned char* LatinTable() {
  static unsigned char table[256] = {};
  static bool made = false;
  if (!made) {
    for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<unsigned char>(c);
    for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<unsigned char>(c);
    for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<unsigned char>(c + 32);
    made = true;
  }
  return table;
}

std::vector<unsigned char> ReadAll(const std::string& path) {
  platform::File f;
  std::vector<unsigned char> out;
  if (!platform::File::OpenForReading(path, &f).ok()) return out;
  platform::FileInfo info;
  (void)f.Info(&info);
  out.resize(info.sizeBytes);
  size_t n = 0;
  if (!f.ReadFully(out.data(), out.size(), &n).ok()) n = 0;
  out.resize(n);
  return out;
}

void WriteAll(const std::string& path, const std::vector<unsigned char>& bytes) {
  platform::File f;
  if (platform::File::Create(path, &f).ok()) (void)f.Write(bytes.data(), bytes.size());
}

bool Exists(const std::string& path) {
  platform::FileInfo info;
  return platform::GetFileInfo(path, &info).ok();
}

uint64_t FileSize(const std::string& path) {
  platform::FileInfo info;
  return platform::GetFileInfo(path, &info).ok() ? info.sizeBytes : 0;
}

uint32_t U32At(const std::vector<unsigned char>& b, size_t offset) { return common::LoadU32Le(b.data() + offset); }
uint16_t U16At(const std::vector<unsigned char>& b, size_t offset) { return common::LoadU16Le(b.data() + offset); }

ObjectPtr MakeObject(const std::string& dir, bool safeUpdate) {
  return ObjectPtr(CreateIndexObject(dir.c_str(), safeUpdate ? 1 : 0));
}

ObjectPtr CreateIndex(const std::string& dir, bool safeUpdate, uint32_t maxLen, uint32_t minLen) {
  ObjectPtr o = MakeObject(dir, safeUpdate);
  if (o && !o->OpenIndex(2, "english", LatinTable(), maxLen, minLen, 7)) o.reset();
  return o;
}

ObjectPtr OpenIndex(const std::string& dir, bool safeUpdate) {
  ObjectPtr o = MakeObject(dir, safeUpdate);
  if (o && !o->OpenIndex(3, nullptr, nullptr, 0, 0, 0)) o.reset();
  return o;
}

int32_t PutRecord(IndexObject* o, const std::string& name, int32_t stamp, uint32_t size) {
  return o->PutRecord(name.data(), static_cast<uint16_t>(name.size()), stamp, size);
}
int32_t PutWord(IndexObject* o, const std::string& word, int32_t position, int32_t zone) {
  return o->PutWord(word.data(), static_cast<uint8_t>(word.size()), position, zone);
}
int32_t PutField(IndexObject* o, const std::string& path) {
  return o->PutField(path.data(), static_cast<uint16_t>(path.size()));
}

std::vector<std::string> AllRecords(IndexObject* o) {
  std::vector<std::string> out;
  const char* name;
  uint16_t n;
  for (int32_t first = 1; o->EnumRecords(first, &name, &n) == -1; first = 0) out.emplace_back(name, n);
  return out;
}

std::vector<std::string> AllWords(IndexObject* o, const std::string& pattern) {
  std::vector<std::string> out;
  const char* word;
  uint8_t n;
  for (const char* p = pattern.c_str(); o->EnumWords(p, &word, &n) == -1; p = nullptr) out.emplace_back(word, n);
  return out;
}

}  // namespace varnix_test
