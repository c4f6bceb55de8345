#include "shared_state.h"

#include <vector>

#include "common/md5.h"
#include "platform/file.h"

namespace varnix {

std::string NormaliseDirectory(const std::string& path) {
  std::string current;  // "" when unknown, as the relative path then stays
  if (path.empty() || path[0] != '/') (void)platform::CurrentDirectory(&current);
  std::string absolute = !path.empty() && path[0] == '/' ? path : current + "/" + path;
  std::vector<std::string> parts;
  size_t begin = 0;
  while (begin <= absolute.size()) {
    size_t end = absolute.find('/', begin);
    if (end == std::string::npos) end = absolute.size();
    std::string part = absolute.substr(begin, end - begin);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    begin = end + 1;
  }
  std::string out = "/";
  for (const auto& part : parts) out += part + "/";
  return out;
}

std::string SharedStateName(const std::string& normalisedDirectory) {
  return "/varnix-" + common::Md5::HexOf(normalisedDirectory.data(), normalisedDirectory.size());
}

int SharedState::Open(const std::string& directory) {
  name_ = SharedStateName(NormaliseDirectory(directory));
  bool first = false;
  return platform::SharedMemoryBlock::Open(name_, kSharedStateSize, &block_, &first).systemError();
}

}  // namespace varnix
