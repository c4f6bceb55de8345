#include "platform/directory_chain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fault_injection.h"

namespace platform {
namespace {

constexpr int kLookupFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
// Far more levels than any real path has; a bound in case the file system
// gives a cycle of parents.
constexpr int kMaxLevels = 1 << 16;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

bool IdOf(int fd, NodeId* out) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  *out = NodeId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return true;
}

}  // namespace

suite::Status DirectoryLiesWithin(const std::string& path, const NodeId& ancestor, bool* within) {
  *within = false;
  const std::string context = "parents of " + path;
  if (int e = FaultAt(FaultPoint::kOpen)) return suite::Status::FromErrno(e, context);
  Descriptor current(open(path.c_str(), kLookupFlags));
  if (current.get() < 0) return suite::Status::FromErrno(errno, context);
  NodeId id;
  if (!IdOf(current.get(), &id)) return suite::Status::FromErrno(errno, context);
  for (int level = 0; level < kMaxLevels; ++level) {
    if (id == ancestor) {
      *within = true;
      return suite::Status::Ok();
    }
    const int parent = openat(current.get(), "..", kLookupFlags);
    if (parent < 0) return suite::Status::FromErrno(errno, context);
    current.Reset(parent);
    NodeId parentId;
    if (!IdOf(current.get(), &parentId)) return suite::Status::FromErrno(errno, context);
    if (parentId == id) return suite::Status::Ok();  // the root is its own parent
    id = parentId;
  }
  return suite::Status::Corruption(context + ": no end");
}

}  // namespace platform
