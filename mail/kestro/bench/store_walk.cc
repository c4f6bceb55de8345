// Walks a whole store through the container-access library: every folder,
// every message, every text property and all attachment data. With --dump
// it prints what it reads (for eyeballing); without, it prints only counts
// and the elapsed time (the benchmark run by bench/run_bench.sh).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "calib.h"

namespace {

// Set only by a leading --dump; it gates every printf of folder and message detail, and whether
// the text codes copy their answers into a string.
bool dump = false;
// messages counts every WalkMessage call, nested ones included; bytesRead sums out.written over
// every Fetch; attachments counts ids fetched with KESTRO_OK.
uint64_t messages = 0, bytesRead = 0, attachments = 0;
// One output buffer shared by every Fetch; it starts at 64 KiB and only grows.
std::vector<unsigned char> buffer(1 << 16);

// Sets code and handle on the caller's request, keeping its argument words and separator, so
// result words such as word3 come back to the caller. Returns the status of the last attempt.
uint32_t Fetch(CaStorage* s, uint32_t handle, uint32_t code, std::string* text, ObjectRequest* words = nullptr) {
  ObjectRequest local{code, handle, 0, 0, 0, 0, nullptr};
  ObjectRequest* r = words ? words : &local;
  r->code = code;
  r->handle = handle;
  DataChunk out{static_cast<uint32_t>(buffer.size()), 0, 0, 0, buffer.data()};
  uint32_t status = caGetObjectData(s, r, &out);
  // A too-small answer is retried once with a buffer of out.needed bytes. The DataChunk is rebuilt
  // with needed and written at 0 because a request appends to what the record already holds.
  if (status == KESTRO_BUFFER_TOO_SMALL) {
    buffer.resize(out.needed);
    out = DataChunk{static_cast<uint32_t>(buffer.size()), 0, 0, 0, buffer.data()};
    status = caGetObjectData(s, r, &out);
  }
  // The bytes are counted, and the text taken, whatever the status.
  bytesRead += out.written;
  if (text) text->assign(reinterpret_cast<char*>(buffer.data()), out.written);
  return status;
}

void WalkMessage(CaStorage* s, uint32_t m, int depth) {
  ++messages;
  std::string subject, text;
  static const uint32_t kTextCodes[] = {
      KESTRO_REQUEST_MESSAGE_ID,        KESTRO_REQUEST_SENDER_NAME,       KESTRO_REQUEST_SENDER_ADDRESS,
      KESTRO_REQUEST_SENT_DATE,         KESTRO_REQUEST_RECIPIENT_NAME,    KESTRO_REQUEST_RECIPIENT_ADDRESS,
      KESTRO_REQUEST_RECEIVED_DATE,     KESTRO_REQUEST_PLAIN_BODY,        KESTRO_REQUEST_HTML_BODY,
      KESTRO_REQUEST_TRANSPORT_HEADERS, KESTRO_REQUEST_NODE_ID_PATH,      KESTRO_REQUEST_FOLDER_NAME_PATH};
  // The subject is fetched even without --dump, so it costs the same in both modes.
  Fetch(s, m, KESTRO_REQUEST_SUBJECT, &subject);
  // Without --dump the answers still land in the buffer and count toward bytesRead; they are just
  // not copied out.
  for (uint32_t code : kTextCodes) Fetch(s, m, code, dump ? &text : nullptr);
  ObjectRequest w{};
  // RTF_ONLY answers in word3, and 1 means only an RTF body exists; only then are the RTF bytes
  // fetched.
  Fetch(s, m, KESTRO_REQUEST_RTF_ONLY, nullptr, &w);
  if (w.word3 == 1) Fetch(s, m, KESTRO_REQUEST_RTF_AS_BYTES, nullptr);
  ObjectRequest count{};
  // count starts zeroed, so if the request writes nothing, word3 reads 0 and the attachment loop
  // below does not run.
  Fetch(s, m, KESTRO_REQUEST_ATTACHMENT_COUNT, nullptr, &count);
  if (dump) std::printf("%*smessage %x \"%s\" attachments=%u\n", depth * 2, "", m, subject.c_str(), count.word3);
  // A one-byte separator "|" with written 1, handed to the list request through the pointer word.
  DataChunk separator{1, 0, 1, 0, const_cast<char*>("|")};
  ObjectRequest list{KESTRO_REQUEST_ATTACHMENT_LIST, m, 0, 0, 0, 0, &separator};
  std::string names;
  Fetch(s, m, KESTRO_REQUEST_ATTACHMENT_LIST, &names, &list);
  if (dump && count.word3) std::printf("%*s  attachments: %s\n", depth * 2, "", names.c_str());
  for (uint32_t i = 0; i < count.word3; ++i) {
    ObjectRequest idw{};
    idw.word4 = i;
    std::string id;
    // The id arrives as text for ordinal i in word4; an ordinal whose id request fails is skipped.
    if (Fetch(s, m, KESTRO_REQUEST_ATTACHMENT_ID, &id, &idw) != KESTRO_OK) continue;
    ++attachments;
    const uint32_t attachId = static_cast<uint32_t>(std::strtoul(id.c_str(), nullptr, 10));
    uint64_t total = 0;
    // Chunks are asked in order, with the index in word3 and the id in word4, until the first
    // non-OK status. The check after each fetch bounds the loop at chunk index 100001.
    for (uint32_t chunk = 0;; ++chunk) {
      ObjectRequest cw{};
      cw.word3 = chunk;
      cw.word4 = attachId;
      std::string data;
      const uint32_t status = Fetch(s, m, KESTRO_REQUEST_ATTACHMENT_CHUNK, nullptr, &cw);
      if (status != KESTRO_OK) break;
      total += 1;
      if (chunk > 100000) break;
    }
    (void)total;
  }
  // Messages nested under this message are walked one level deeper. child is updated in place and
  // feeds the next call.
  uint32_t child;
  for (uint32_t st = caGetFirstMessage(s, m, &child); st == 0; st = caGetNextMessage(s, child, &child))
    WalkMessage(s, child, depth + 1);
}

void WalkFolder(CaStorage* s, uint32_t f, int depth) {
  std::string name;
  Fetch(s, f, KESTRO_REQUEST_DISPLAY_NAME, &name);
  if (dump) std::printf("%*sfolder %x \"%s\"\n", depth * 2, "", f, name.c_str());
  uint32_t m;
  // A folder's messages are walked before its subfolders; depth only sets the indentation.
  for (uint32_t st = caGetFirstMessage(s, f, &m); st == 0; st = caGetNextMessage(s, m, &m)) WalkMessage(s, m, depth + 1);
  uint32_t sub;
  for (uint32_t st = caGetFirstSubContainer(s, f, &sub); st == 0; st = caGetNextSubContainer(s, sub, &sub))
    WalkFolder(s, sub, depth + 1);
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  if (arg < argc && std::strcmp(argv[arg], "--dump") == 0) {
    dump = true;
    ++arg;
  }
  if (arg >= argc) {
    std::fprintf(stderr, "usage: kestro_store_walk [--dump] STORE...\n");
    return 2;
  }
  uint32_t driver;
  // The driver is installed once for all stores, and its id is kept for the uninstall at the end.
  uint32_t status = caInstallDriver("libkestro.so", &driver);
  if (status != 0) {
    std::fprintf(stderr, "cannot install libkestro.so: %u\n", status);
    return 1;
  }
  // Timing covers opening, walking and closing every store, not the driver install.
  const auto start = std::chrono::steady_clock::now();
  for (; arg < argc; ++arg) {
    CaStorage* s;
    status = caOpenStorage(argv[arg], 0, &s);
    // The first store that fails to open ends the run with 1, with no totals printed and the
    // driver left installed.
    if (status != 0) {
      std::fprintf(stderr, "%s: open failed with %u\n", argv[arg], status);
      return 1;
    }
    uint32_t root;
    // A store whose root handle cannot be had is closed unwalked.
    if (caGetRootContainerHnd(s, &root) == 0) WalkFolder(s, root, 0);
    caCloseStorage(s);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // For example, 5000 messages in 2.5 seconds prints messages_per_second=2000.
  std::printf("messages=%llu attachments=%llu bytes=%llu seconds=%.4f messages_per_second=%.0f\n",
              static_cast<unsigned long long>(messages), static_cast<unsigned long long>(attachments),
              static_cast<unsigned long long>(bytesRead), seconds, static_cast<double>(messages) / seconds);
  caUninstallDriver(driver);
  return 0;
}
