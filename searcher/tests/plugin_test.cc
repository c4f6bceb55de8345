#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "searcher/identifier.h"
#include "searcher/plugin_library.h"
#include "testing/files.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

using testing_support::TempDir;

std::string PluginBase(const std::string& name) { return SUITE_BINARY_DIR "/bin/testplugins/" + name; }

bool MapsContain(const std::string& text) {
  return testing_support::ReadFile("/proc/self/maps").find(text) != std::string::npos;
}

TEST(DetectionPlugin, ResultsBecomeTypeCodesAndTheEncryptionFlag) {
  TempDir tree;
  const std::string text = tree.Write("note.txt", "a plain text note\nwith two lines\n");
  struct Case {
    const char* plugin;
    bool loaded;
    uint32_t expected;
    bool encrypted;
  } cases[] = {
      {"zero", true, 0x10000203, false},          // not known: the kit names the text
      {"special", true, 0x200000FF, false},       // exactly 0xFF
      {"encrypted", true, 0x20000007, true},      // bit 30 with type 7
      {"highbits", true, 0x20000123, false},      // bits 24-29 and 31 ignored
      {"allhigh", true, 0x200000FF, true},        // 0xFF0000FF is not exactly 0xFF: masked, flag from bit 30
      {"noexport", false, 0x10000203, false},     // library without the export: as if absent
      {"absent", false, 0x10000203, false},       // no library: the kit is still asked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    searcher::Identifier id(PluginBase(c.plugin));
    EXPECT_EQ(id.HasPlugin(), c.loaded);
    bool encrypted = !c.encrypted;
    EXPECT_EQ(id.IdentifyWhole(text, &encrypted), c.expected);
    EXPECT_EQ(encrypted, c.encrypted);
  }
}

TEST(DetectionPlugin, KitFailureWithoutPluginAnswerIsUnknown) {
  TempDir tree;
  std::string noise;
  for (int i = 0; i < 3000; ++i) noise.push_back(static_cast<char>((i * 7919 + 13) % 251 + 3));
  const std::string path = tree.Write("noise", noise);
  searcher::Identifier id(PluginBase("zero"));
  bool encrypted = true;
  EXPECT_EQ(id.IdentifyWhole(path, &encrypted), 0xFFFFFFFFu);
  EXPECT_FALSE(encrypted);
}

// The plug-in is looked up afresh for every Identifier: a library put in
// place, replaced, changed or removed between two files is noticed at the
// next one. Loading the same unchanged library again reuses the library the
// process keeps, and a library that is let go is unmapped.
TEST(DetectionPlugin, LookedUpAfreshForEveryEngine) {
  TempDir base;
  const std::string text = base.Write("note.txt", "a plain text note\nwith two lines\n");
  const std::string library = base / "detect/detect.so";
  auto shell = [&](const std::string& command) {
    return testing_support::RunShell(command, testing_support::InDirectory(base.path())).exitCode == 0;
  };
  ASSERT_TRUE(shell("mkdir detect"));
  // Installs the way install(1) does: a new file renamed into place.
  auto install = [&](const char* plugin) {
    return shell("cp '" + PluginBase(plugin) + "/detect/detect.so' detect/new.so && mv detect/new.so detect/detect.so");
  };
  struct Step {
    const char* what;
    std::function<bool()> change;
    uint32_t expected;
    int freshLoads;  // loads that could not reuse the kept library, this step
  } steps[] = {
      {"no library yet", [] { return true; }, 0x10000203, 0},
      {"installed", [&] { return install("special"); }, 0x200000FF, 1},
      {"unchanged", [] { return true; }, 0x200000FF, 0},
      {"replaced", [&] { return install("encrypted"); }, 0x20000007, 1},
      {"touched", [&] { return shell("touch -d '2001-01-01' detect/detect.so"); }, 0x20000007, 1},
      {"removed", [&] { return shell("rm detect/detect.so"); }, 0x10000203, 0},
      {"installed again", [&] { return install("special"); }, 0x200000FF, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(step.change());
    const int before = searcher::PluginLibraryFreshLoadCount();
    {
      searcher::Identifier id(base.path());
      bool encrypted = false;
      EXPECT_EQ(id.IdentifyWhole(text, &encrypted), step.expected);
    }
    EXPECT_EQ(searcher::PluginLibraryFreshLoadCount() - before, step.freshLoads);
    // At most the current library stays mapped; a removed one is let go.
    EXPECT_EQ(MapsContain(library), step.expected != 0x10000203u);
  }
}

}  // namespace
