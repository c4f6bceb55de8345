#include "platform/durable_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.h"

namespace platform {

suite::Status SyncDirectory(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return suite::Status::FromErrno(errno, "open directory " + path);
  int err = fsync(fd) != 0 ? errno : 0;
  close(fd);
  // Some file systems cannot flush a directory; their entries are as
  // durable as they get.
  if (err && err != EINVAL && err != EROFS) return suite::Status::FromErrno(err, "flush directory " + path);
  return suite::Status::Ok();
}

suite::Status SyncFileSystem(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return suite::Status::FromErrno(errno, "open " + path);
  int err = syncfs(fd) != 0 ? errno : 0;
  close(fd);
  if (err) return suite::Status::FromErrno(err, "flush the file system of " + path);
  return suite::Status::Ok();
}

suite::Status WriteFileAtomically(const std::string& directory, const std::string& name, std::string_view bytes) {
  std::string dir = directory.empty() || directory.back() == '/' ? directory : directory + "/";
  std::string temp = dir + name + ".new";
  std::string target = dir + name;
  File file;
  SUITE_RETURN_IF_ERROR(File::Create(temp, &file));
  suite::Status status = file.Write(bytes.data(), bytes.size());
  if (status.ok()) status = file.Sync();
  file.Close();
  if (status.ok()) status = RenameFile(temp, target);
  if (!status.ok()) {
    (void)RemoveFile(temp);
    return status.Within("write " + target);
  }
  return SyncDirectory(dir.empty() ? "." : dir);
}

suite::Status RemoveFileDurably(const std::string& directory, const std::string& name) {
  std::string dir = directory.empty() || directory.back() == '/' ? directory : directory + "/";
  suite::Status removed = RemoveFile(dir + name);
  if (!removed.ok() && removed.systemError() != ENOENT) return removed;
  return SyncDirectory(dir.empty() ? "." : dir);
}

}  // namespace platform
