// Index mode: walks a directory tree depth-first, in the order the file
// system returns entries, and writes the evidence index into the root.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "common/status.h"

namespace searcher {

// The index file's name without ".eidx": the root's last path component
// (trailing slashes ignored; "." and ".." are replaced by the name of the
// directory they stand for).
std::string IndexNameForRoot(const std::string& root);

struct WalkOptions {
  // At most this many directories are held open at once (fewer when the
  // open-file limit asks for it); deeper levels are closed and reopened.
  size_t maxOpenDirectories = 64;
  // Tests only: called before each entry is looked at, with the directory's
  // path relative to the root and the entry's name, so that a test can
  // change the tree exactly between the listing and the examination.
  std::function<void(const std::string& relativeDirectory, const std::string& name)> beforeEntry;
};

// What one run of index mode did.
struct IndexRun {
  // 0 when the root's enumeration ran to its end, 1 when the index file
  // could not be created, else the system error number that stopped the
  // root's enumeration.
  int walkResult = 0;
  // Why the index file was not created (ok when it was). kWrongKind: the
  // name was taken by something other than a plain file, left alone.
  suite::Status created;
  // Why the index could not be written completely (ok when it was); the
  // walk then stopped and the index file was removed.
  suite::Status written;
};

// Writes "<root>/<name>.eidx".
//
// Everything below the root is reached by names relative to open directory
// descriptors, never by paths: no symbolic link is ever followed, even one
// swapped in after its entry was listed; paths of any length and trees of
// any depth are walked; at most `maxOpenDirectories` directories are open
// at once, the others being reopened by their verified names (device and
// inode) when the walk comes back to them. A subdirectory that cannot be
// enumerated, or cannot be reopened as the same directory, contributes
// nothing more. The index file is only ever a new file or a plain one with
// one link (see platform/output_file.h).
IndexRun GenerateIndex(const std::string& root, const WalkOptions& options = {});

// GenerateIndex(root).walkResult.
int WalkDirectory(const std::string& root);

}  // namespace searcher
