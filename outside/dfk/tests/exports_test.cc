// The outside components export exactly their contract and nothing else
// (everything else is built with hidden visibility).
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "testing/run_program.h"

namespace {

std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
  std::set<std::string> names;
  const testing_support::ProgramRun nm = testing_support::RunProgram("/usr/bin/nm", {"-D", "--defined-only", library});
  std::istringstream lines(nm.output);
  std::string address, type, name;
  while (lines >> address >> type >> name) {
    if (type == "T" || type == "D" || type == "B") names.insert(name);
  }
  return names;
}

TEST(Exports, KitAndPluginExportOnlyTheirContract) {
  EXPECT_EQ(DefinedDynamicSymbols(SUITE_BINARY_DIR "/bin/libdfkfi.so"),
            (std::set<std::string>{"FIIdFileEx", "FIMagicLoadCount"}));
  EXPECT_EQ(DefinedDynamicSymbols(SUITE_BINARY_DIR "/bin/detect/detect.so"), (std::set<std::string>{"detect_file_type"}));
}

}  // namespace
