#include "testing/files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/file.h"
#include "platform/file_info.h"

namespace testing_support {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
  const std::string text = ReadFile(path);
  return std::vector<unsigned char>(text.begin(), text.end());
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void MakeDirectories(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    const suite::Status made = platform::MakeDirectory(part);
    if (!made.ok() && made.systemError() != EEXIST)
      throw std::runtime_error("mkdir " + part + ": " + std::strerror(made.systemError()));
    if (slash == std::string::npos) break;
  }
}

bool Exists(const std::string& path) {
  platform::FileInfo info;
  return platform::GetLinkInfo(path, &info).ok();
}

uint64_t FileSize(const std::string& path) {
  platform::FileInfo info;
  if (!platform::GetFileInfo(path, &info).ok()) throw std::runtime_error("cannot stat " + path);
  return info.sizeBytes;
}

}  // namespace testing_support
