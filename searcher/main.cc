// searcher: identifies and hashes one file (single-file mode) or writes the
// evidence index of a directory tree (index mode).
#include <cstdio>
#include <string>

#include "searcher/command_line.h"
#include "searcher/index_mode.h"
#include "searcher/single_file_mode.h"

namespace {

void WriteAll(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv) {
  const searcher::CommandLine commandLine = searcher::ParseCommandLine(argc, argv);
  if (!commandLine.indexDirectory.empty()) {
    std::string errors;
    const int exitCode = searcher::RunIndexMode(commandLine.indexDirectory, &errors);
    WriteAll(stderr, errors);
    return exitCode;
  }
  std::string output;
  const int exitCode = searcher::RunSingleFileMode(commandLine, &output);
  WriteAll(stdout, output);
  return exitCode;
}
