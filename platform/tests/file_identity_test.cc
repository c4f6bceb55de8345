#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/file.h"
#include "platform/file_identity.h"

namespace {

// The identity tells a path's file apart from the same path after the file
// was replaced (rename over it), rewritten in place, or touched; it stays
// equal while nothing changes.
TEST(FileIdentity, ChangesWhenThePathNamesAnotherOrAChangedFile) {
  std::string pattern = platform::TempDirectory() + "/identity_XXXXXX";
  const std::string dir = mkdtemp(pattern.data());
  const std::string path = dir + "/lib.so";
  auto write = [](const std::string& p, const char* text) { std::ofstream(p, std::ios::binary) << text; };
  auto shell = [&](const std::string& command) { return std::system(("cd '" + dir + "' && " + command).c_str()) == 0; };
  write(path, "first");
  platform::FileIdentity first, again;
  ASSERT_TRUE(platform::GetFileIdentity(path, &first).ok());
  ASSERT_TRUE(platform::GetFileIdentity(path, &again).ok());
  EXPECT_EQ(first, again);

  struct Step {
    const char* what;
    std::string command;
  } steps[] = {
      {"replaced by rename", "printf first > new.so && mv new.so lib.so"},
      {"rewritten in place, same size", "sleep 0.05 && printf FIRST > lib.so"},
      {"touched", "touch -d 2001-01-01 lib.so"},
  };
  platform::FileIdentity before = first;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(shell(step.command));
    platform::FileIdentity now;
    ASSERT_TRUE(platform::GetFileIdentity(path, &now).ok());
    EXPECT_FALSE(now == before);
    before = now;
  }
  ASSERT_TRUE(shell("rm lib.so"));
  platform::FileIdentity gone;
  EXPECT_EQ(platform::GetFileIdentity(path, &gone).systemError(), ENOENT);
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
