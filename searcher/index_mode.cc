#include "searcher/index_mode.h"

#include "searcher/directory_walk.h"

namespace searcher {

int RunIndexMode(const std::string& root, std::string* errors) {
  errors->clear();
  const IndexRun run = GenerateIndex(root);
  if (!run.written.ok()) {
    *errors = "searcher: the evidence index of " + root + " could not be written (" + run.written.ToString() +
              "); the incomplete index was removed\n";
    return 1;
  }
  if (run.created.Is(suite::StatusCode::kWrongKind)) {
    *errors = "searcher: no evidence index written in " + root + " (" + run.created.ToString() +
              "; left alone)\n";
  }
  return 0;
}

}  // namespace searcher
