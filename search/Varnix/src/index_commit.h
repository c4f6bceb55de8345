// The commit of a safe update, and the mark of a change made in place.
//
// A safe update changes working copies (NNN_EXT beside NNN.EXT) and leaves
// the files of the index as they were. Its close finishes every copy (cut to
// size, flushed), then writes the commit marker: a small text file listing
// each copy and its size, written whole or not at all (a temporary name,
// flushed, renamed, the directory flushed). From that moment the update is
// committed: the copies are written over the originals, flushed, and the
// marker is removed, then the copies. A crash before the marker leaves the
// originals untouched (the copies are leftovers to delete); a crash after it
// leaves a marker that the next open finds and completes.
//
// An update in place (no working copies) cannot be undone. Before its first
// change it writes the dirty marker and removes it after its last write is
// flushed; an index that has the marker while no writer holds it was left
// half-written and is refused as damaged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varnix {

// Names that no file of the engine can have (those are NNN.EXT, NNN_EXT and
// NNN/ with three digits).
inline constexpr char kCommitMarkerName[] = "varnix-commit";
inline constexpr char kDirtyMarkerName[] = "varnix-dirty";

struct CommitEntry {
  std::string copyName;  // "000_WTB"
  uint64_t size = 0;     // the size the original gets
};

// The original's name of a working copy name ("000_WTB" -> "000.WTB"); empty
// when `copyName` is not a working copy name of one of the engine's files.
std::string OriginalOfCopy(const std::string& copyName);

// The marker's text, and the entries read back from it (false when it is
// not a complete marker of this format).
std::string EncodeCommitMarker(const std::vector<CommitEntry>& entries);
bool DecodeCommitMarker(const std::string& text, std::vector<CommitEntry>* entries);

// Writes the marker in `directory` (ending in '/'). Returns 0 or errno.
int WriteCommitMarker(const std::string& directory, const std::vector<CommitEntry>& entries);
// Reads the marker: 0 with the entries, ENOENT when there is none, EINVAL
// when it is damaged, or another errno.
int ReadCommitMarker(const std::string& directory, std::vector<CommitEntry>* entries);
// Writes every listed copy over its original and flushes it, then removes
// the marker and the copies. Returns 0, EINVAL when a copy is missing or of
// the wrong size (the index cannot be completed), or another errno (the
// marker stays, so that a later open completes the commit).
int CompleteCommit(const std::string& directory, const std::vector<CommitEntry>& entries);

}  // namespace varnix
