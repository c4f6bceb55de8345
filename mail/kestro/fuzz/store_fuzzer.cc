// Feeds arbitrary bytes as a store through the container-access library:
// load it, walk every folder and message, and ask every request code.
// Nothing may crash, leak, hang or read outside a buffer.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "asked_codes.h"
#include "calib.h"
#include "platform/file.h"

namespace {

int budget;  // objects visited per input, so a huge fan-out cannot stall a run

void Ask(CaStorage* s, uint32_t handle) {
  static char buffer[1 << 16];
  DataChunk separator{1, 0, 1, 0, const_cast<char*>("|")};
  for (uint32_t code : kestro_fuzz::AskedCodes()) {
    for (uint32_t arg = 0; arg < 2; ++arg) {
      DataChunk out{sizeof buffer, 0, 0, 0, buffer};
      ObjectRequest r{code, handle, 0, arg, arg ? 0x25u : 0u, 0, &separator};
      caGetObjectData(s, &r, &out);
      DataChunk query{0, 0, 0, 0, nullptr};
      ObjectRequest q{code, handle, 0, arg, arg, 0, &separator};
      caGetObjectData(s, &q, &query);
    }
  }
}

void Walk(CaStorage* s, uint32_t folder, int depth) {
  if (depth > 8 || --budget < 0) return;
  Ask(s, folder);
  uint32_t h;
  for (uint32_t st = caGetFirstMessage(s, folder, &h); st == 0 && budget > 0; st = caGetNextMessage(s, h, &h))
    Walk(s, h, depth + 1);
  for (uint32_t st = caGetFirstSubContainer(s, folder, &h); st == 0 && budget > 0; st = caGetNextSubContainer(s, h, &h))
    Walk(s, h, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint32_t driver = 0;
  static bool installed = caInstallDriver("libkestro.so", &driver) == 0;
  if (!installed) return 0;
  static const std::string path =
      platform::TempDirectory() + "/kestro_fuzz_" + std::to_string(std::random_device{}()) + ".pst";
  // Recognition wants ibFileEof equal to the file's size; set it, so that
  // mutations spend their time on the structures behind the header.
  std::vector<uint8_t> bytes(data, data + size);
  if (bytes.size() >= 172) {
    for (int i = 0; i < 4; ++i) bytes[168 + i] = static_cast<uint8_t>(bytes.size() >> (8 * i));
  }
  platform::File file;
  if (!platform::File::Create(path, &file).ok()) return 0;
  if (!file.Write(bytes.data(), bytes.size()).ok()) return 0;
  file.Close();
  CaStorage* s = nullptr;
  if (caOpenStorage(path.c_str(), 0, &s) != 0) return 0;
  budget = 200;
  uint32_t root;
  if (caGetRootContainerHnd(s, &root) == 0) Walk(s, root, 0);
  caCloseStorage(s);
  return 0;
}
