// Index mode as the program runs it: the evidence index of one directory
// tree, and the exit code and messages that tell how it went.
#pragma once

#include <string>

namespace searcher {

// Writes the index of `root` (see GenerateIndex). Returns the exit code and
// sets *errors to what goes to standard error:
// - 0 and nothing when the index was written, or could not be created
//   (a missing root, no permission);
// - 0 and a message when the index's name in the root is taken by
//   something other than a plain file with one link, which is left alone;
// - 1 and a message when the index could not be written completely (a full
//   disk); the incomplete file has been removed.
int RunIndexMode(const std::string& root, std::string* errors);

}  // namespace searcher
