#include "common/status.h"

#include <cerrno>
#include <cstring>

namespace suite {

namespace {

StatusCode CodeForErrno(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return StatusCode::kNotFound;
    case EEXIST:
    case ENOTEMPTY:
      return StatusCode::kExists;
    case EINVAL:
    case ENAMETOOLONG:
    case EBADF:
      return StatusCode::kInvalidArgument;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return StatusCode::kNoSpace;
    case ENOMEM:
      return StatusCode::kNoMemory;
    case EACCES:
    case EPERM:
    case EROFS:
      return StatusCode::kPermission;
    case EBUSY:
    case EAGAIN:
    case ETXTBSY:
      return StatusCode::kBusy;
    case ELOOP:
    case EISDIR:
    case ENXIO:
    case ENODEV:
      return StatusCode::kWrongKind;
    case ENOSYS:
    case EOPNOTSUPP:
      return StatusCode::kUnsupported;
    case EINTR:
    case ECANCELED:
      return StatusCode::kCancelled;
    default:
      return StatusCode::kIoError;
  }
}

}  // namespace

Status Status::FromErrno(int systemError, std::string_view context) {
  return Status(CodeForErrno(systemError), systemError, context);
}

const char* StatusCodeName(StatusCode code) {
  switch (code) {
    case StatusCode::kOk: return "ok";
    case StatusCode::kNotFound: return "not found";
    case StatusCode::kExists: return "already exists";
    case StatusCode::kInvalidArgument: return "invalid argument";
    case StatusCode::kCorruption: return "corruption";
    case StatusCode::kTooShort: return "too short";
    case StatusCode::kIoError: return "I/O error";
    case StatusCode::kNoSpace: return "no space";
    case StatusCode::kNoMemory: return "out of memory";
    case StatusCode::kPermission: return "permission denied";
    case StatusCode::kBusy: return "busy";
    case StatusCode::kWrongKind: return "wrong kind of file";
    case StatusCode::kUnsupported: return "unsupported";
    case StatusCode::kCancelled: return "cancelled";
    case StatusCode::kEndOfData: return "end of data";
    case StatusCode::kBufferTooSmall: return "buffer too small";
    case StatusCode::kNotRecognised: return "not recognised";
    case StatusCode::kEmpty: return "empty";
  }
  return "unknown";
}

std::string Status::ToString() const {
  if (ok()) return "ok";
  std::string text = StatusCodeName(code_);
  if (!context_.empty()) text += ": " + context_;
  if (systemError_ != 0) {
    char buffer[256];
    // The GNU strerror_r returns the text, not always in `buffer`.
    text += " (";
    text += strerror_r(systemError_, buffer, sizeof buffer);
    text += ")";
  }
  return text;
}

Status Status::Within(std::string_view outer) const {
  if (ok()) return *this;
  std::string joined(outer);
  if (!context_.empty()) joined += ": " + context_;
  return Status(code_, systemError_, joined);
}

}  // namespace suite
