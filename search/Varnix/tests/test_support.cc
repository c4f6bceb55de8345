#include "test_support.h"

#include "common/byte_order.h"
#include "platform/shared_memory.h"
#include "shared_state.h"

namespace varnix_test {

ScratchDir::~ScratchDir() {
  // The shared state block would outlive the test otherwise.
  (void)platform::SharedMemoryBlock::RemoveIfUnused(varnix::SharedStateName(varnix::NormaliseDirectory(Index())));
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
