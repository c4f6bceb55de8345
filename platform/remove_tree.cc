#include "platform/remove_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system_status.h"

namespace platform {
namespace {

// Keeps the first failure seen.
void Note(suite::Status* first, int error, std::string_view operation, std::string_view name) {
  if (first->ok()) *first = SystemStatus(error, operation, name);
}

// Removes the entries of the directory open at `fd` (taken over and closed).
void RemoveEntries(int fd, suite::Status* first) {
  DIR* dir = fdopendir(fd);
  if (!dir) {
    Note(first, errno, "list directory", "");
    close(fd);
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      Note(first, errno, "stat", name);
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      fchmodat(dirfd(dir), name.c_str(), 0700, 0);
      const int child = openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) RemoveEntries(child, first);
      if (unlinkat(dirfd(dir), name.c_str(), AT_REMOVEDIR) != 0) Note(first, errno, "remove directory", name);
    } else if (unlinkat(dirfd(dir), name.c_str(), 0) != 0) {
      Note(first, errno, "remove", name);
    }
  }
  closedir(dir);
}

}  // namespace

suite::Status RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return SystemStatus(errno, "stat", path);
  if (!S_ISDIR(st.st_mode)) {
    if (unlink(path.c_str()) != 0) return SystemStatus(errno, "remove", path);
    return suite::Status::Ok();
  }
  suite::Status first = suite::Status::Ok();
  chmod(path.c_str(), 0700);
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) RemoveEntries(fd, &first);
  if (rmdir(path.c_str()) != 0) return SystemStatus(errno, "remove directory", path);
  return first;
}

}  // namespace platform
