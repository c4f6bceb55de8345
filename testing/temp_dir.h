// A fresh directory below the temp directory, made with mkdtemp (so two
// copies of a test running at once never share one), and removed with all
// its contents when the object goes, even where a test took away its write
// or search permissions.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

class TempDir {
 public:
  // `prefix` names the test in the directory's name, for whoever finds one
  // left behind by a crash. It is made below `root`, or TempRoot() when that
  // is empty.
  explicit TempDir(const std::string& prefix = "suite_test", const std::string& root = "");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Writes `bytes` to `name` below the directory (its folder must exist;
  // failures throw) and returns the file's path.
  std::string Write(const std::string& name, std::string_view bytes) const;

 private:
  std::string path_;
};

// $TMPDIR, else /tmp.
std::string TempRoot();
// "/dev/shm" when it is a writable directory, else "" (so TempDir uses
// TempRoot()): for tests that write and open many files many times, which
// on a busy shared disk could take minutes.
std::string MemoryRoot();
// Removes a tree (restoring permissions first); missing paths are fine.
void RemoveTree(const std::string& path);

}  // namespace testing_support
