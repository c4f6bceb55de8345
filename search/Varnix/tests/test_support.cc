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

}  // namespace varnix_test
