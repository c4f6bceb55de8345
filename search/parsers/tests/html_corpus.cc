#include "html_corpus.h"

#include <algorithm>
#include <cctype>

#include "platform/directory.h"
#include "platform/file.h"

namespace parsers_test {
namespace {

bool IsHtmlName(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name.ends_with(".html") || name.ends_with(".htm");
}

void Collect(const std::string& dir, int depth, std::vector<std::string>* out) {
  if (depth > 12) return;
  platform::DirectoryReader reader;
  if (!platform::DirectoryReader::Open(dir, &reader).ok()) return;
  platform::DirectoryEntry entry;
  while (reader.Next(&entry).ok()) {
    if (entry.name == "." || entry.name == "..") continue;
    const std::string path = dir + "/" + entry.name;
    if (entry.kind == platform::FileKind::kDirectory) {
      Collect(path, depth + 1, out);
    } else if (entry.kind == platform::FileKind::kRegular && IsHtmlName(entry.name)) {
      out->push_back(path);
    }
  }
}

}  // namespace

std::vector<std::string> HtmlFilesUnder(const std::string& root) {
  std::vector<std::string> files;
  Collect(root, 0, &files);
  return files;
}

std::string ReadWhole(const std::string& path) {
  platform::File file;
  if (!platform::File::OpenForReading(path, &file).ok()) return {};
  platform::FileInfo info;
  if (!file.Info(&info).ok()) return {};
  std::string bytes(info.sizeBytes, '\0');
  size_t got = 0;
  if (!file.ReadFully(bytes.data(), bytes.size(), &got).ok() || got != bytes.size()) return {};
  return bytes;
}

}  // namespace parsers_test
