// Which parser reads a file: by its name's extension, and for other names by
// a look at its first bytes.
#pragma once

#include <string>

namespace vx {

enum class DocumentType { kNone, kHtml, kXml, kText, kUnreadable };

// kHtml and kXml by extension (case-insensitive). Known binary extensions
// give kNone; any other file is kText when its first 4 KiB hold no NUL byte
// and it is not empty, else kNone, and kUnreadable when it cannot be opened
// or read (`error`, when given, receives the errno value).
DocumentType TypeOfFile(const std::string& path, int* error = nullptr);
const char* TypeName(DocumentType type);

}  // namespace vx
