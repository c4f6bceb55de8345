#include "searcher/plugin_library.h"

#include "platform/file_identity.h"

namespace searcher {
namespace {

struct KeptLibrary {
  std::string path;
  platform::FileIdentity identity;
  platform::DynamicLibrary library;
  int freshLoads = 0;
};

KeptLibrary& Kept() {
  static KeptLibrary kept;
  return kept;
}

}  // namespace

bool LoadPluginLibrary(const std::string& path, platform::DynamicLibrary* out) {
  KeptLibrary& kept = Kept();
  platform::FileIdentity now;
  // A bare name is found on the loader's search path, not at `path`: no
  // identity to check, so nothing is kept for it.
  const bool present = path.find('/') != std::string::npos && platform::GetFileIdentity(path, &now).ok();
  const bool keptIsCurrent = kept.library.IsLoaded() && present && kept.path == path && kept.identity == now;
  if (kept.library.IsLoaded() && !keptIsCurrent) kept.library.Release();
  if (!out->Load(path).ok()) return false;
  if (keptIsCurrent) return true;
  ++kept.freshLoads;
  if (present && kept.library.Load(path).ok()) {
    kept.path = path;
    kept.identity = now;
  }
  return true;
}

int PluginLibraryFreshLoadCount() { return Kept().freshLoads; }

}  // namespace searcher
