#include "document_types.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/file.h"

namespace vx {

namespace {

std::string Extension(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

DocumentType TextOrNone(const std::string& path, int* error) {
  platform::File file;
  if (suite::Status opened = platform::File::OpenForReading(path, &file); !opened.ok()) {
    if (error) *error = opened.systemError();
    return DocumentType::kUnreadable;
  }
  unsigned char buffer[4096];
  size_t got = 0;
  if (suite::Status read = file.ReadFully(buffer, sizeof buffer, &got); !read.ok()) {
    if (error) *error = read.systemError();
    return DocumentType::kUnreadable;
  }
  return got > 0 && std::memchr(buffer, 0, got) == nullptr ? DocumentType::kText : DocumentType::kNone;
}

}  // namespace

DocumentType TypeOfFile(const std::string& path, int* error) {
  static const char* const kHtml[] = {"html", "htm", "xhtml", "shtml"};
  static const char* const kXml[] = {"xml", "xsl", "xslt", "svg", "rss", "atom", "docbook", "xsd"};
  static const char* const kBinary[] = {"gz", "bz2", "xz", "zst", "zip", "jar", "png", "jpg", "jpeg", "gif",
                                        "pdf", "so", "o", "a", "ico", "woff", "woff2", "ttf", "deb"};
  std::string ext = Extension(path);
  for (const char* e : kHtml) {
    if (ext == e) return DocumentType::kHtml;
  }
  for (const char* e : kXml) {
    if (ext == e) return DocumentType::kXml;
  }
  for (const char* e : kBinary) {
    if (ext == e) return DocumentType::kNone;
  }
  return TextOrNone(path, error);
}

const char* TypeName(DocumentType type) {
  switch (type) {
    case DocumentType::kHtml: return "html";
    case DocumentType::kXml: return "xml";
    case DocumentType::kText: return "text";
    case DocumentType::kUnreadable: return "unreadable";
    default: return "none";
  }
}

}  // namespace vx
