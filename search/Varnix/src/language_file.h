// The language file (000.LNG): signature, u32 name length, the name, then the
// 256-byte character table. The writer and the reader sit together here.
//
// The reader finds the end of the name at the first zero byte rather than by
// the stored length: entry 0 of the table is always 0, so the name is a C
// string ending where the table begins, and the name is handed out in place.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace varnix {

// The bytes of a language file. `charTable` holds kCharTableSize bytes.
std::vector<unsigned char> EncodeLanguageFile(std::string_view name, const unsigned char* charTable);

struct LanguageFileView {
  const char* name = nullptr;               // points into the data
  const unsigned char* charTable = nullptr;  // kCharTableSize bytes in the data
};

// Finds the name and the table in a language file's bytes; false when the
// signature is wrong or the table does not follow whole.
bool DecodeLanguageFile(const unsigned char* data, size_t size, LanguageFileView* out);

}  // namespace varnix
