#include "searcher/directory_walk.h"

#include <cerrno>
#include <vector>

#include "platform/clock.h"
#include "platform/directory_handle.h"
#include "platform/entry_file.h"
#include "platform/open_file_limit.h"
#include "platform/output_file.h"
#include "platform/real_path.h"
#include "searcher/evidence_index.h"
#include "searcher/file_info_text.h"
#include "searcher/identify_file.h"
#include "searcher/plugin_library.h"
#include "searcher/type_codes.h"

namespace searcher {
namespace {

// The root, the directory being read and the one being opened below it.
constexpr size_t kMinOpenDirectories = 3;
// Descriptors left to everything but the walk's directories: the index,
// the file being read, and what the plug-in and the kit open.
constexpr uint64_t kReservedDescriptors = 32;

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

bool OutOfDescriptors(const suite::Status& status) {
  return status.systemError() == EMFILE || status.systemError() == ENFILE;
}

size_t DirectoryBound(size_t wanted) {
  size_t bound = wanted;
  const uint64_t limit = platform::OpenFileLimit();
  if (limit != 0) {
    const uint64_t room = limit > kReservedDescriptors ? limit - kReservedDescriptors : 0;
    if (room < bound) bound = static_cast<size_t>(room);
  }
  return bound < kMinOpenDirectories ? kMinOpenDirectories : bound;
}

// One directory on the way from the root to where the walk is.
struct Level {
  std::string name;  // its entry name in the parent; empty for the root
  platform::NodeId id;
  platform::DirectoryHandle handle;  // closed while the walk is deeper and descriptors are short
  // Entries still come from the handle's enumeration. Once the handle had
  // to be closed in mid-enumeration, the rest of its entries were read
  // ahead into `pending` (in their order) and come from there.
  bool streaming = true;
  std::vector<platform::DirectoryEntry> pending;
  size_t nextPending = 0;
  // Could not be reopened as the same directory: what is left of it is
  // skipped.
  bool lost = false;
  size_t pathLength = 0;      // of Walk::path_ while this level is the deepest
  size_t relativeLength = 0;  // of Walk::relative_, likewise
};

class Walk {
 public:
  Walk(IndexOutput& out, const WalkOptions& options, const std::string& rootPath, const std::string& indexFileName)
      : out_(out), options_(options), maxOpen_(DirectoryBound(options.maxOpenDirectories)),
        indexFileName_(indexFileName), path_(rootPath == "/" ? std::string() : rootPath) {}

  // Walks from the root; returns 0 or the error that ended the root's
  // enumeration.
  int Run(platform::DirectoryHandle root, bool listable) {
    Level top;
    top.id = root.Id();
    top.handle = std::move(root);
    top.streaming = listable;
    top.pathLength = path_.size();
    stack_.push_back(std::move(top));
    open_ = 1;
    int rootResult = listable ? 0 : EACCES;
    while (!stack_.empty() && out_.Error().ok()) {
      const size_t t = stack_.size() - 1;
      if (stack_[t].lost || !EnsureOpen(t)) {
        Pop();
        continue;
      }
      platform::DirectoryEntry entry;
      bool end = false;
      const suite::Status next = NextEntry(stack_[t], &entry, &end);
      if (!next.ok() || end) {
        if (t == 0 && !next.ok()) rootResult = next.systemError() != 0 ? next.systemError() : EIO;
        Pop();  // the end of this directory, or an error that ends it
        continue;
      }
      if (entry.name == "." || entry.name == "..") continue;
      if (options_.beforeEntry) options_.beforeEntry(relative_, entry.name);
      if (entry.kind == platform::FileKind::kDirectory) {
        Descend(t, entry.name);
        continue;
      }
      // The index lists itself with what has reached the disk so far.
      if (t == 0 && entry.name == indexFileName_) out_.Flush();
      Examine(t, entry.name, entry.kind);
    }
    return rootResult;
  }

  // The root's handle, once the walk is over (for removing the index).
  const platform::DirectoryHandle& Root() const { return stack_.empty() ? root_ : stack_[0].handle; }

 private:
  suite::Status NextEntry(Level& level, platform::DirectoryEntry* entry, bool* end) {
    if (level.streaming) return level.handle.Next(entry, end);
    *end = level.nextPending == level.pending.size();
    if (!*end) *entry = std::move(level.pending[level.nextPending++]);
    return suite::Status::Ok();
  }

  void Pop() {
    const size_t t = stack_.size() - 1;
    if (stack_[t].handle.IsOpen()) --open_;
    if (t == 0) {
      root_ = std::move(stack_[0].handle);
    } else {
      path_.resize(stack_[t - 1].pathLength);
      relative_.resize(stack_[t - 1].relativeLength);
    }
    stack_.pop_back();
  }

  // Closes the handle of level i, first reading the rest of its entries
  // ahead when it was still being enumerated (a read error ends the
  // directory there, as it would have).
  void Evict(size_t i) {
    Level& level = stack_[i];
    if (level.streaming) {
      for (;;) {
        platform::DirectoryEntry entry;
        bool end = false;
        if (!level.handle.Next(&entry, &end).ok() || end) break;
        if (entry.name == "." || entry.name == "..") continue;
        level.pending.push_back(std::move(entry));
      }
      level.streaming = false;
    }
    level.handle.Close();
    --open_;
  }

  // Closes the shallowest open level other than the root and `keep` (the
  // one about to be used); false when there is none.
  bool EvictOne(size_t keep) {
    for (size_t i = 1; i < stack_.size(); ++i) {
      if (i != keep && stack_[i].handle.IsOpen()) {
        Evict(i);
        return true;
      }
    }
    return false;
  }

  // Opens the subdirectory `name` of level `parent`, making room first.
  suite::Status OpenBelow(size_t parent, const std::string& name, platform::DirectoryHandle* out) {
    while (open_ >= maxOpen_ && EvictOne(parent)) {
    }
    for (;;) {
      const suite::Status opened = stack_[parent].handle.OpenSubdirectory(name, out);
      if (!OutOfDescriptors(opened) || !EvictOne(parent)) return opened;
    }
  }

  // Makes sure level t's handle is open: reopens it, and any closed levels
  // above it, by their names from the deepest open ancestor, checking that
  // each is still the directory that was walked into (device and inode). A
  // level that is not (renamed, replaced, swapped for a link) is lost, and
  // with it every level below it.
  bool EnsureOpen(size_t t) {
    if (stack_[t].handle.IsOpen()) return true;
    size_t a = t;
    while (!stack_[a].handle.IsOpen()) --a;  // the root is never closed
    for (size_t j = a + 1; j <= t; ++j) {
      platform::DirectoryHandle handle;
      if (!OpenBelow(j - 1, stack_[j].name, &handle).ok() || handle.Id() != stack_[j].id) {
        for (size_t k = j; k <= t; ++k) stack_[k].lost = true;
        return false;
      }
      stack_[j].handle = std::move(handle);
      ++open_;
    }
    return true;
  }

  void Descend(size_t t, const std::string& name) {
    platform::DirectoryHandle handle;
    const suite::Status opened = OpenBelow(t, name, &handle);
    if (opened.ok()) {
      Level sub;
      sub.name = name;
      sub.id = handle.Id();
      sub.handle = std::move(handle);
      path_ += '/';
      path_ += name;
      if (!relative_.empty()) relative_ += '/';
      relative_ += name;
      sub.pathLength = path_.size();
      sub.relativeLength = relative_.size();
      stack_.push_back(std::move(sub));
      ++open_;
      return;
    }
    // No longer a directory (swapped for a link or a file since it was
    // listed): list what is there now, without following it.
    if (opened.Is(suite::StatusCode::kWrongKind)) {
      platform::FileInfo info;
      if (stack_[t].handle.EntryInfo(name, &info).ok() && info.kind != platform::FileKind::kDirectory) {
        Examine(t, name, info.kind);
      }
    }
    // Any other subdirectory that cannot be enumerated is skipped without
    // a message.
  }

  // One File element for the entry `name` of level t.
  void Examine(size_t t, const std::string& name, platform::FileKind kind) {
    const platform::DirectoryHandle& dir = stack_[t].handle;
    char digest[kDigestTextBytes] = "";
    uint32_t type = kTypeUnknown;
    bool encrypted = false;
    platform::FileInfo info;
    bool haveInfo = false;
    // Links are described, never followed or opened; FIFOs, sockets and
    // devices are never opened (opening one can block or act on it).
    if (kind == platform::FileKind::kRegular || kind == platform::FileKind::kOther) {
      platform::EntryFile file;
      suite::Status opened = platform::EntryFile::Open(dir, name, &file);
      while (OutOfDescriptors(opened) && EvictOne(t)) opened = platform::EntryFile::Open(dir, name, &file);
      if (opened.ok()) {
        info = file.Info();
        haveInfo = true;
        std::string pathForOthers = file.PathToDescriptor();
        if (pathForOthers.empty()) pathForOthers = path_ + "/" + name;
        if (IdentifyEntryFile(file, pathForOthers, digest, &type, &encrypted) != 0) {
          digest[0] = '\0';
          type = kTypeUnknown;
          encrypted = false;
        }
      }
    }
    if (!haveInfo) haveInfo = dir.EntryInfo(name, &info).ok();
    const std::string infoText = haveInfo ? FileInfoText(info) : UnknownFileInfoText();
    WriteFileElement(out_, fileNumber_, name, path_, relative_, digest, type, encrypted, infoText);
    ++fileNumber_;
  }

  IndexOutput& out_;
  const WalkOptions& options_;
  const size_t maxOpen_;
  const std::string indexFileName_;
  std::vector<Level> stack_;  // stack_[0] is the root
  size_t open_ = 0;           // levels whose handle is open
  std::string path_;          // the deepest level's path as the walk built it: the root, then "/" and each name
  std::string relative_;      // the same below the root; empty for the root itself
  int64_t fileNumber_ = 0;
  platform::DirectoryHandle root_;
};

// Index mode never loads a plug-in that lies inside the tree it walks.
class PluginExclusion {
 public:
  explicit PluginExclusion(const platform::NodeId& root) { SetPluginExcludedTree(root); }
  ~PluginExclusion() { ClearPluginExcludedTree(); }
  PluginExclusion(const PluginExclusion&) = delete;
  PluginExclusion& operator=(const PluginExclusion&) = delete;
};

}  // namespace

std::string IndexNameForRoot(const std::string& root) {
  std::string name = LastComponent(root);
  if (name == "." || name == "..") {
    std::string real;
    if (platform::RealPath(root, &real).ok()) name = LastComponent(real);
  }
  return name == "/" ? std::string() : name;
}

IndexRun GenerateIndex(const std::string& rootAsGiven, const WalkOptions& options) {
  IndexRun run;
  const std::string root = WithoutTrailingSlashes(rootAsGiven);
  const std::string name = IndexNameForRoot(root);
  const std::string indexFileName = name + ".eidx";

  // The root is the one path taken as given (a link to it is followed);
  // everything else is reached from its descriptor. A root that may be
  // searched but not listed still gets an index without files.
  platform::DirectoryHandle rootHandle;
  bool listable = true;
  run.created = platform::DirectoryHandle::Open(root, &rootHandle);
  if (!run.created.ok()) {
    listable = false;
    if (!platform::DirectoryHandle::OpenForLookup(root, &rootHandle).ok()) {
      run.walkResult = 1;
      return run;
    }
  }
  platform::OutputFile file;
  run.created = platform::OutputFile::CreateIn(rootHandle, indexFileName, &file);
  if (!run.created.ok()) {
    run.walkResult = 1;
    return run;
  }
  const platform::NodeId rootId = rootHandle.Id();
  PluginExclusion exclusion(rootId);
  IndexOutput out(file);
  out.Write(IndexHeader(name, platform::CurrentUnixMillis()));
  Walk walk(out, options, root, indexFileName);
  run.walkResult = walk.Run(std::move(rootHandle), listable);
  out.Write(kIndexClosingLine);
  out.Flush();
  run.written = out.Error();
  if (!run.written.ok()) {
    // An index that misses files must not stay under its name.
    (void)file.RemoveFrom(walk.Root());
  }
  return run;
}

int WalkDirectory(const std::string& root) { return GenerateIndex(root).walkResult; }

}  // namespace searcher
