// Writes seed stores for the fuzzers, made with the test-only builder:
// usage: kestro_fuzz_seeds DIRECTORY
#include <cstdio>
#include <string>

#include "platform/file.h"
#include "store_builder.h"

using namespace kestro_test;

namespace {

// Builds a single-message store; crypt goes straight to StoreBuilder, and main calls this with 0
// and 1 for the plain and permuted seeds. The folder chain runs 0x122, then 0x8022, then Inbox
// 0x8042.
Bytes MessageStore(uint8_t crypt) {
  StoreBuilder b(crypt);
  b.AddFolder(0x122, 0x122, "");
  b.AddFolder(0x8022, 0x122, "Top of Personal Folders");
  b.AddFolder(0x8042, 0x8022, "Inbox");
  // Attachment node whose data property holds 9000 bytes of 0x5A.
  const NodeRef file = b.PropertyNode({StringProp(0x3707001E, "a.bin"), IntProp(0x0E200003, 9000),
                                       Prop{0x37010102, Bytes(9000, 0x5A), true, 4000}});
  const NodeRef inner = b.PropertyNode({StringProp(0x0037001E, "inner")});
  // The embedding node carries the inner property node as its subnode 0x8004.
  const NodeRef embedding = b.PropertyNode({IntProp(0x37050003, 5)}, {SubnodeRef{0x8004, inner}});
  const NodeRef recipients = b.TableNode({StringProp(0x3001001E, "R"), StringProp(0x3003001E, "r@x")});
  // Message 0x200024 sits under Inbox 0x8042 and links the attachment, embedding and recipient
  // nodes as subnodes 0x25, 0x45 and 0x692.
  b.AddNode(0x200024,
            b.PropertyNode({Prop{0x0037001E, Bytes{1, 4, 'R', 'E', ':', ' ', 'x'}}, StringProp(0x0C1A001E, "S"),
                            TimeProp(0x00390040, 126859502456780000ULL), StringProp(0x1000001E, "body"),
                            Prop{0x10130102, Text("<html>")}, Prop{0x10090102, Bytes{1, 2, 3}},
                            IntProp(0x3FFD0003, 1252)},
                           {SubnodeRef{0x25, file}, SubnodeRef{0x45, embedding}, SubnodeRef{0x692, recipients}}),
            0x8042);
  return b.Build();
}

Bytes ManyFolders() {
  StoreBuilder b(1);
  b.AddFolder(0x122, 0x122, "");
  // Fifty folders under the root, each holding one message. Ids step by 0x20: f = 1 gives folder
  // 0x8022 and message 0x200024.
  for (uint32_t f = 0; f < 50; ++f) {
    b.AddFolder(0x8002 + 0x20 * f, 0x122, "F");
    b.AddNode(0x200004 + 0x20 * f, b.PropertyNode({StringProp(0x0037001E, "m")}), 0x8002 + 0x20 * f);
  }
  return b.Build();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kestro_fuzz_seeds DIRECTORY\n");
    return 2;
  }
  const std::pair<const char*, Bytes> seeds[] = {
      {"message_plain.pst", MessageStore(0)}, {"message_permuted.pst", MessageStore(1)}, {"folders.pst", ManyFolders()}};
  for (const auto& [name, bytes] : seeds) {
    platform::File file;
    // Each seed is written to DIRECTORY/name. The first create or write failure stops with 1, and
    // seeds already written stay.
    if (!platform::File::Create(std::string(argv[1]) + "/" + name, &file).ok() || !file.Write(bytes.data(), bytes.size()).ok()) {
      std::fprintf(stderr, "cannot write %s\n", name);
      return 1;
    }
  }
  return 0;
}
