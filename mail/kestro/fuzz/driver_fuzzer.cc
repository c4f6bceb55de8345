// Feeds arbitrary bytes straight to the driver over an in-memory host (no
// files, so it runs many times faster than the store fuzzer): load, walk
// every folder and message, ask every request code, then check that every
// allocation taken through the host was given back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "asked_codes.h"
#include "kestro_driver.h"
#include "memory_host.h"

namespace {

int budget;

void Ask(CtlStruct* ctl, uint32_t handle) {
  static char buffer[1 << 16];
  DataChunk separator{1, 0, 1, 0, const_cast<char*>("|")};
  for (uint32_t code : kestro_fuzz::AskedCodes()) {
    for (uint32_t arg = 0; arg < 2; ++arg) {
      DataChunk out{sizeof buffer, 0, 0, 0, buffer};
      ObjectRequest r{code, handle, 0, arg, arg ? 0x25u : 0u, 0, &separator};
      cdGetObjectData(ctl, &r, &out);
      DataChunk small{3, 0, 0, 0, buffer};
      ObjectRequest s{code, handle, 0, arg, arg, 0, &separator};
      cdGetObjectData(ctl, &s, &small);
    }
  }
  ObjectRequest v1{KESTRO_REQUEST_SUBJECT, 0, 0, 0, 0, 0, nullptr};
  cdGetObjectDataV1(ctl, &v1, nullptr);
}

void Walk(CtlStruct* ctl, uint32_t node, int depth) {
  if (depth > 8 || --budget < 0) return;
  Ask(ctl, node);
  uint32_t h;
  for (uint32_t s = cdGetFirstMsg(ctl, node, &h); s == 0 && budget > 0; s = cdGetNextMsg(ctl, h, &h))
    Walk(ctl, h, depth + 1);
  for (uint32_t s = cdGetFirstSubContainer(ctl, node, &h); s == 0 && budget > 0;
       s = cdGetNextSubContainer(ctl, h, &h))
    Walk(ctl, h, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  if (bytes.size() >= 172) {  // let recognition pass; the fuzzing is for what follows
    for (int i = 0; i < 4; ++i) bytes[168 + i] = static_cast<uint8_t>(bytes.size() >> (8 * i));
  }
  {
    kestro_test::MemoryHost host(bytes);
    cdInitCtlStruct(host.Ctl());
    if (cdCheckFile(host.Ctl()) == 0 && cdInit(host.Ctl()) == 0) {
      budget = 200;
      uint32_t root;
      if (cdGetRootContainer(host.Ctl(), &root) == 0) Walk(host.Ctl(), root, 0);
    }
  }
  if (kestro_test::MemoryHost::LiveAllocations() != 0) std::abort();  // a leak through the host
  return 0;
}
