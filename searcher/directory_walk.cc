#include "searcher/directory_walk.h"

#include <vector>

#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/real_path.h"
#include "searcher/evidence_index.h"
#include "searcher/file_info_text.h"
#include "searcher/identify_file.h"
#include "searcher/type_codes.h"

namespace searcher {
namespace {

struct OpenDirectory {
  platform::DirectoryReader reader;
  std::string path;          // as the walk built it: the root, then "/" and each name
  std::string relativePath;  // below the root; empty for the root itself
};

std::string WithoutTrailingSlashes(const std::string& path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  return path.substr(0, end);
}

std::string LastComponent(const std::string& path) {
  const std::string trimmed = WithoutTrailingSlashes(path);
  const size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// One File element for the entry `name` of `dir`.
void ExamineFile(IndexOutput& out, int64_t fileNumber, const OpenDirectory& dir, const std::string& name,
                 platform::FileKind kind) {
  const std::string path = dir.path + "/" + name;
  std::string info;
  uint64_t size = 0;
  char digest[kDigestTextBytes] = "";
  uint32_t type = kTypeUnknown;
  bool encrypted = false;
  const bool isLink = kind == platform::FileKind::kSymlink;
  const int infoError = isLink ? ReadLinkInfo(path, &info, &size) : ReadFileInfo(path, &info, &size);
  if (infoError != 0) info = UnknownFileInfoText();
  // A link is described, never followed: it gets no digest and no type.
  if (!isLink && IdentifyFile(path, true, true, digest, &type, &encrypted, size) != 0) {
    digest[0] = '\0';
    type = kTypeUnknown;
    encrypted = false;
  }
  WriteFileElement(out, fileNumber, name, dir.path, dir.relativePath, digest, type, encrypted, info);
}

}  // namespace

std::string IndexNameForRoot(const std::string& root) {
  std::string name = LastComponent(root);
  if (name == "." || name == "..") {
    std::string real;
    if (platform::RealPath(root, &real).ok()) name = LastComponent(real);
  }
  return name == "/" ? std::string() : name;
}

int WalkDirectory(const std::string& rootAsGiven) {
  const std::string root = WithoutTrailingSlashes(rootAsGiven);
  const std::string name = IndexNameForRoot(root);
  const std::string indexFileName = name + ".eidx";
  platform::File file;
  if (!platform::File::Create((root == "/" ? "" : root) + "/" + indexFileName, &file).ok()) return 1;
  IndexOutput out(std::move(file));
  out.Write(IndexHeader(name, platform::CurrentUnixMillis()));

  std::vector<OpenDirectory> stack;
  OpenDirectory top;
  top.path = root == "/" ? "" : root;
  int rootResult = platform::DirectoryReader::Open(root, &top.reader).systemError();
  if (rootResult == 0) stack.push_back(std::move(top));

  int64_t fileNumber = 0;
  while (!stack.empty()) {
    platform::DirectoryEntry entry;
    const suite::Status next = stack.back().reader.Next(&entry);
    if (!next.ok()) {
      if (stack.size() == 1 && !next.Is(suite::StatusCode::kEndOfData)) rootResult = next.systemError();
      stack.pop_back();  // the end of this directory, or an error that ends it
      continue;
    }
    if (entry.name == "." || entry.name == "..") continue;
    const OpenDirectory& dir = stack.back();
    if (entry.kind == platform::FileKind::kDirectory) {
      OpenDirectory sub;
      sub.path = dir.path + "/" + entry.name;
      sub.relativePath = dir.relativePath.empty() ? entry.name : dir.relativePath + "/" + entry.name;
      // A subdirectory that cannot be enumerated is skipped without a message.
      if (platform::DirectoryReader::Open(sub.path, &sub.reader).ok()) stack.push_back(std::move(sub));
      continue;
    }
    // The index lists itself with what has reached the disk so far.
    if (stack.size() == 1 && entry.name == indexFileName) out.Flush();
    ExamineFile(out, fileNumber, dir, entry.name, entry.kind);
    ++fileNumber;
  }
  out.Write(kIndexClosingLine);
  out.Flush();
  return rootResult;
}

}  // namespace searcher
