#include "searcher/plugin_library.h"

#include "platform/directory_chain.h"
#include "platform/file_identity.h"
#include "platform/real_path.h"

namespace searcher {
namespace {

struct KeptLibrary {
  std::string path;
  platform::FileIdentity identity;
  platform::DynamicLibrary library;
  int freshLoads = 0;
  bool excluding = false;
  platform::NodeId excludedTree;
  // The last library refused for lying inside the tree, refused again
  // without a new check while its file is unchanged.
  bool refused = false;
  std::string refusedPath;
  platform::FileIdentity refusedIdentity;
};

KeptLibrary& Kept() {
  static KeptLibrary kept;
  return kept;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the library at `path` may be loaded while `tree` is excluded:
// neither the current directory (where the lookup starts), nor the
// directory named in the path, nor the directory of the file it resolves
// to lies inside the tree. Anything that cannot be checked is not loaded.
bool LiesOutside(const std::string& path, const platform::NodeId& tree) {
  std::string real;
  if (!platform::RealPath(path, &real).ok()) return false;
  for (const std::string& directory : {std::string("."), DirectoryOf(path), DirectoryOf(real)}) {
    bool within = true;
    if (!platform::DirectoryLiesWithin(directory, tree, &within).ok() || within) return false;
  }
  return true;
}

}  // namespace

void SetPluginExcludedTree(const platform::NodeId& root) {
  KeptLibrary& kept = Kept();
  kept.library.Release();
  kept.excluding = true;
  kept.excludedTree = root;
  kept.refused = false;
}

void ClearPluginExcludedTree() {
  KeptLibrary& kept = Kept();
  kept.library.Release();
  kept.excluding = false;
  kept.refused = false;
}

bool LoadPluginLibrary(const std::string& path, platform::DynamicLibrary* out) {
  KeptLibrary& kept = Kept();
  platform::FileIdentity now;
  // A bare name is found on the loader's search path, not at `path`: no
  // identity to check, so nothing is kept for it.
  const bool present = path.find('/') != std::string::npos && platform::GetFileIdentity(path, &now).ok();
  const bool keptIsCurrent = kept.library.IsLoaded() && present && kept.path == path && kept.identity == now;
  if (kept.library.IsLoaded() && !keptIsCurrent) kept.library.Release();
  // The kept library was checked when it was loaded; anything else is
  // checked before its load code can run.
  if (kept.excluding && !keptIsCurrent && path.find('/') != std::string::npos) {
    if (!present) return false;
    if (kept.refused && kept.refusedPath == path && kept.refusedIdentity == now) return false;
    if (!LiesOutside(path, kept.excludedTree)) {
      kept.refused = true;
      kept.refusedPath = path;
      kept.refusedIdentity = now;
      return false;
    }
  }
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
