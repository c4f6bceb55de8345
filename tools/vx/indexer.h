// Building and updating an index from directory trees.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vx {

struct IndexOptions {
  std::string index;               // index directory
  std::vector<std::string> roots;  // files or directories to index
  // Work on copies of the index files and commit them at the end, so that
  // an interruption, a crash or a full disk leaves the index as it was.
  // Off: the files are changed in place (faster; an update that does not
  // finish leaves the index damaged until it is built again).
  bool safeUpdate = true;
  // Build the index anew, replacing whatever the directory holds.
  bool rebuild = false;
  bool prune = true;      // remove records of vanished files below the roots
  bool progress = false;  // a running count on standard error
  uint32_t minWordLength = 2;
  uint32_t maxWordLength = 64;
  std::string stopWordsFile;  // words of a new index that are never indexed
};

struct IndexStats {
  uint64_t seen = 0;       // regular files met below the roots
  uint64_t added = 0;      // new records
  uint64_t replaced = 0;   // changed files indexed again
  uint64_t unchanged = 0;  // skipped: same modification stamp
  uint64_t ignored = 0;    // not a document type vx reads
  uint64_t failed = 0;     // could not be read
  uint64_t removed = 0;    // records of vanished files
  uint64_t bytes = 0;      // bytes of the files indexed
  uint64_t words = 0;      // words put
};

// Exit codes of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNothingFound = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFailure = 3;

// What an engine error code at open means to the user of `index`.
std::string OpenErrorText(const std::string& index, int error);

// Returns an exit code; messages go to `err`. SIGINT and SIGTERM, once
// caught (platform/interrupt.h), stop the update: a safe update leaves the
// index as it was, and the exit code is kExitFailure.
int BuildIndex(const IndexOptions& options, IndexStats* stats, std::ostream& err);

// The stamp of a file: its modification time in seconds since 1970 (the
// bits of an unsigned 32-bit count).
int32_t StampOf(int64_t lastWriteFileTime);

}  // namespace vx
