#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/file_identity.h"
#include "testing/files.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

// The identity tells a path's file apart from the same path after the file
// was replaced (rename over it), rewritten in place, or touched; it stays
// equal while nothing changes.
TEST(FileIdentity, ChangesWhenThePathNamesAnotherOrAChangedFile) {
  const testing_support::TempDir dir("identity");
  const std::string path = dir / "lib.so";
  auto shell = [&](const std::string& command) {
    return testing_support::RunShell(command, testing_support::InDirectory(dir.path())).exitCode == 0;
  };
  testing_support::WriteFile(path, "first");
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
}

}  // namespace
