// Opening stores through the container-access library in tests, and asking
// requests by handle.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "calib.h"

namespace kestro_test {

struct CalibAnswer {
  uint32_t status = 0;
  std::string text;
  ObjectRequest words{};
};

class CalibSession {
 public:
  CalibSession() { installStatus_ = caInstallDriver("libkestro.so", &driver_); }
  ~CalibSession() {
    if (storage_) caCloseStorage(storage_);
    if (installStatus_ == 0) caUninstallDriver(driver_);
  }
  uint32_t InstallStatus() const { return installStatus_; }
  uint32_t Open(const std::string& path) { return caOpenStorage(path.c_str(), 0, &storage_); }
  CaStorage* Storage() { return storage_; }

  CalibAnswer Ask(uint32_t handle, uint32_t code, ObjectRequest words = {}) {
    CalibAnswer a;
    words.code = code;
    words.handle = handle;
    // A size query first. Codes that append capacity first answer it with
    // 13 and may stop at their first piece, so grow until the answer fits.
    DataChunk out{0, 0, 0, 0, nullptr};
    a.status = caGetObjectData(storage_, &words, &out);
    uint32_t capacity = out.needed;
    std::vector<char> buffer;
    for (int round = 0; (a.status == KESTRO_OK || a.status == KESTRO_BUFFER_TOO_SMALL) && out.needed && round < 16; ++round) {
      buffer.assign(capacity, 0);
      out = DataChunk{capacity, 0, 0, 0, buffer.data()};
      words.code = code;
      words.handle = handle;
      a.status = caGetObjectData(storage_, &words, &out);
      a.text.assign(buffer.data(), out.written);
      if (a.status != KESTRO_BUFFER_TOO_SMALL) break;
      capacity = std::max(out.needed, capacity * 2 + 64);
    }
    a.words = words;
    return a;
  }

  std::vector<uint32_t> SubFolders(uint32_t folder) {
    std::vector<uint32_t> out;
    uint32_t h;
    for (uint32_t s = caGetFirstSubContainer(storage_, folder, &h); s == 0; s = caGetNextSubContainer(storage_, h, &h))
      out.push_back(h);
    return out;
  }
  std::vector<uint32_t> Messages(uint32_t folder) {
    std::vector<uint32_t> out;
    uint32_t h;
    for (uint32_t s = caGetFirstMessage(storage_, folder, &h); s == 0; s = caGetNextMessage(storage_, h, &h))
      out.push_back(h);
    return out;
  }
  // All chunks of an attachment joined (chunk after chunk until one is not there).
  std::string AttachmentData(uint32_t message, uint32_t attachmentId) {
    std::string data;
    for (uint32_t chunk = 0;; ++chunk) {
      ObjectRequest w{};
      w.word3 = chunk;
      w.word4 = attachmentId;
      const CalibAnswer a = Ask(message, KESTRO_REQUEST_ATTACHMENT_CHUNK, w);
      if (a.status != KESTRO_OK) break;
      data += a.text;
    }
    return data;
  }

 private:
  uint32_t installStatus_ = 0;
  uint32_t driver_ = 0;
  CaStorage* storage_ = nullptr;
};

}  // namespace kestro_test
