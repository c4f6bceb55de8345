#include "testing/temp_dir.h"

#include <stdexcept>

#include "platform/file.h"
#include "platform/file_info.h"
#include "platform/remove_tree.h"
#include "testing/files.h"

namespace testing_support {

std::string TempRoot() {
  return platform::TempDirectory();
}

std::string MemoryRoot() {
  platform::FileInfo info;
  if (!platform::GetFileInfo("/dev/shm", &info).ok() || info.kind != platform::FileKind::kDirectory ||
      !platform::CheckWritable("/dev/shm").ok())
    return "";
  return "/dev/shm";
}

TempDir::TempDir(const std::string& prefix, const std::string& root) {
  const std::string pattern = (root.empty() ? TempRoot() : root) + "/" + prefix + "_XXXXXX";
  if (!platform::MakeUniqueDirectory(pattern, &path_).ok()) throw std::runtime_error("mkdtemp failed for " + pattern);
}

TempDir::~TempDir() { RemoveTree(path_); }

std::string TempDir::Write(const std::string& name, std::string_view bytes) const {
  const std::string path = *this / name;
  WriteFile(path, bytes);
  return path;
}

void RemoveTree(const std::string& path) {
  if (!path.empty()) (void)platform::RemoveTree(path);
}

}  // namespace testing_support
