// The one error vocabulary of the suite's C++ cores.
//
// A Status is a cheap value: success holds no text and allocates nothing.
// A failure carries a code from one enum, the system error number when the
// failure came from the operating system (0 otherwise), and a short context
// text naming what was being done ("open /x/y", "word table: entry count").
// Each deliverable's boundary file maps a Status to the convention its
// callers were promised (status codes, 1/0 plus an error code, -1/null,
// HRESULT, JNI_ERR); nothing below a boundary invents a convention of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace suite {

enum class StatusCode : uint8_t {
  kOk = 0,
  kNotFound,         // no such file, entry or record
  kExists,           // something is already there
  kInvalidArgument,  // the caller asked for something that cannot be
  kCorruption,       // data read back is damaged or inconsistent
  kTooShort,         // a file holds fewer bytes than its format requires
  kIoError,          // the system failed a read, write, open or map
  kNoSpace,          // the disk (or quota) is full
  kNoMemory,         // an allocation or mapping failed for lack of memory
  kPermission,       // access refused
  kBusy,             // another process or thread holds the resource
  kWrongKind,        // not a regular file, not a directory, a link, a FIFO
  kUnsupported,      // a valid input the code does not handle
  kCancelled,        // the caller or a signal asked to stop
  kEndOfData,        // an enumeration has nothing more to give
  kBufferTooSmall,   // the caller's buffer cannot hold the answer
  kNotRecognised,    // the input is not of the format the reader expects
  kEmpty,            // the input holds nothing to work on (a store without nodes)
};

class [[nodiscard]] Status {
 public:
  Status() = default;

  static Status Ok() { return Status(); }
  static Status Make(StatusCode code, std::string_view context, int systemError = 0) {
    return Status(code, systemError, context);
  }
  // The code that fits a system error number (ENOENT: kNotFound, ENOSPC:
  // kNoSpace, ...); errno 0 is taken as an unspecified I/O error.
  static Status FromErrno(int systemError, std::string_view context);

  static Status NotFound(std::string_view context) { return Make(StatusCode::kNotFound, context); }
  static Status InvalidArgument(std::string_view context) { return Make(StatusCode::kInvalidArgument, context); }
  static Status Corruption(std::string_view context) { return Make(StatusCode::kCorruption, context); }
  static Status TooShort(std::string_view context) { return Make(StatusCode::kTooShort, context); }
  static Status IoError(std::string_view context, int systemError = 0) {
    return Make(StatusCode::kIoError, context, systemError);
  }
  static Status NoMemory(std::string_view context) { return Make(StatusCode::kNoMemory, context); }
  static Status Busy(std::string_view context) { return Make(StatusCode::kBusy, context); }
  static Status WrongKind(std::string_view context) { return Make(StatusCode::kWrongKind, context); }
  static Status Unsupported(std::string_view context) { return Make(StatusCode::kUnsupported, context); }
  static Status Cancelled(std::string_view context) { return Make(StatusCode::kCancelled, context); }
  static Status EndOfData(std::string_view context) { return Make(StatusCode::kEndOfData, context); }
  static Status BufferTooSmall(std::string_view context) { return Make(StatusCode::kBufferTooSmall, context); }
  static Status NotRecognised(std::string_view context) { return Make(StatusCode::kNotRecognised, context); }

  bool ok() const { return code_ == StatusCode::kOk; }
  StatusCode code() const { return code_; }
  bool Is(StatusCode code) const { return code_ == code; }
  // The system error number behind the failure, or 0.
  int systemError() const { return systemError_; }
  const std::string& context() const { return context_; }

  // "no space: write /x/idx/0.wrd (No space left on device)"; "ok" for success.
  std::string ToString() const;

  // The same failure with more context in front: "open index: open /x (...)".
  Status Within(std::string_view outer) const;

  friend bool operator==(const Status& a, const Status& b) {
    return a.code_ == b.code_ && a.systemError_ == b.systemError_;
  }

 private:
  Status(StatusCode code, int systemError, std::string_view context)
      : code_(code), systemError_(systemError), context_(context) {}

  StatusCode code_ = StatusCode::kOk;
  int systemError_ = 0;
  std::string context_;
};

// The code's name, as ToString prints it ("not found", "corruption").
const char* StatusCodeName(StatusCode code);

}  // namespace suite

// Returns from the enclosing function when `expr` gives a failed Status.
#define SUITE_RETURN_IF_ERROR(expr)            \
  do {                                         \
    ::suite::Status suite_status_ = (expr);    \
    if (!suite_status_.ok()) return suite_status_; \
  } while (0)
