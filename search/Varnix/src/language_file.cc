#include "language_file.h"

#include <cstring>

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "index_format.h"

namespace varnix {

std::vector<unsigned char> EncodeLanguageFile(std::string_view name, const unsigned char* charTable) {
  common::ByteWriter w;
  w.PutBytes(kLanguageSignature, kLanguageSignatureSize);
  w.PutU32Le(static_cast<uint32_t>(name.size()));
  w.PutBytes(name.data(), name.size());
  w.PutBytes(charTable, kCharTableSize);
  return w.Bytes();
}

bool DecodeLanguageFile(const unsigned char* data, size_t size, LanguageFileView* out) {
  common::ByteReader in(data, size);
  const unsigned char* signature;
  uint32_t storedLength;
  if (!in.ReadSpan(kLanguageSignatureSize, &signature) ||
      std::memcmp(signature, kLanguageSignature, kLanguageSignatureSize) != 0 || !in.ReadU32Le(&storedLength)) {
    return false;
  }
  (void)storedLength;  // the name's end is found by its zero, see the header
  const unsigned char* rest = data + in.Position();
  const void* end = std::memchr(rest, 0, in.Remaining());
  if (!end) return false;
  const size_t nameLength = static_cast<const unsigned char*>(end) - rest;
  if (!in.Skip(nameLength) || in.Remaining() < kCharTableSize) return false;
  out->name = reinterpret_cast<const char*>(rest);
  out->charTable = static_cast<const unsigned char*>(end);
  return true;
}

}  // namespace varnix
