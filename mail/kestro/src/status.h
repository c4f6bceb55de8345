// The driver's code reports failures as suite::Status values; only the
// boundary (exports.cc) turns them into the driver status codes.
//
// The driver allocates only through the host's callbacks, so a failure's
// context is a short literal that fits the string's inline buffer: making a
// Status allocates nothing (the helpers below check the length).
#pragma once

#include <cstddef>

#include "common/status.h"

namespace kestro {

using Status = suite::Status;
using suite::StatusCode;

inline constexpr size_t kLongestContext = 15;  // libstdc++'s inline string capacity

template <size_t N>
Status Fail(StatusCode code, const char (&context)[N]) {
  static_assert(N - 1 <= kLongestContext, "a longer context would allocate outside the host");
  return Status::Make(code, context);
}

// Damaged or unexpected structure.
template <size_t N> Status Damaged(const char (&what)[N]) { return Fail(StatusCode::kCorruption, what); }
// An unknown handle, block or request code.
template <size_t N> Status Unknown(const char (&what)[N]) { return Fail(StatusCode::kInvalidArgument, what); }
// The asked-for attachment, chunk or property is not there.
template <size_t N> Status NotThere(const char (&what)[N]) { return Fail(StatusCode::kNotFound, what); }
// A seek, position or block read failed; a date could not be converted.
template <size_t N> Status IoError(const char (&what)[N]) { return Fail(StatusCode::kIoError, what); }
template <size_t N> Status NoMemory(const char (&what)[N]) { return Fail(StatusCode::kNoMemory, what); }
template <size_t N> Status NotAStore(const char (&what)[N]) { return Fail(StatusCode::kNotRecognised, what); }
inline Status NoMore() { return Fail(StatusCode::kEndOfData, "no more"); }
inline Status NoNodes() { return Fail(StatusCode::kEmpty, "no nodes"); }
inline Status BadEncoding() { return Fail(StatusCode::kUnsupported, "block encoding"); }
inline Status BufferTooSmall() { return Fail(StatusCode::kBufferTooSmall, "output"); }

}  // namespace kestro
