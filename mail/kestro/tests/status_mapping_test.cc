// The boundary's one mapping from the driver's Status to the status codes
// the exports return: every code of the vocabulary, exactly.
#include <gtest/gtest.h>

#include "common/status.h"
#include "driver_status.h"
#include "kestro_driver.h"

namespace kestro_test {
namespace {

using suite::Status;
using suite::StatusCode;

TEST(StatusMapping, EveryCodeGivesItsDriverStatus) {
  const struct {
    StatusCode code;
    uint32_t driverStatus;
  } cases[] = {
      {StatusCode::kOk, KESTRO_OK},
      {StatusCode::kNotFound, KESTRO_NOT_THERE},
      {StatusCode::kExists, KESTRO_DAMAGED},  // never given by the driver
      {StatusCode::kInvalidArgument, KESTRO_UNKNOWN},
      {StatusCode::kCorruption, KESTRO_DAMAGED},
      {StatusCode::kTooShort, KESTRO_SHORT_READ},
      {StatusCode::kIoError, KESTRO_IO_ERROR},
      {StatusCode::kNoSpace, KESTRO_DAMAGED},     // never given by the driver
      {StatusCode::kNoMemory, KESTRO_NO_MEMORY},
      {StatusCode::kPermission, KESTRO_DAMAGED},  // never given by the driver
      {StatusCode::kBusy, KESTRO_DAMAGED},        // never given by the driver
      {StatusCode::kWrongKind, KESTRO_DAMAGED},   // never given by the driver
      {StatusCode::kUnsupported, KESTRO_BAD_ENCODING},
      {StatusCode::kCancelled, KESTRO_DAMAGED},   // never given by the driver
      {StatusCode::kEndOfData, KESTRO_NO_MORE},
      {StatusCode::kBufferTooSmall, KESTRO_BUFFER_TOO_SMALL},
      {StatusCode::kNotRecognised, KESTRO_NOT_A_STORE},
      {StatusCode::kEmpty, KESTRO_NO_NODES},
  };
  // One row per code, in the enum's order, so a code added later fails here.
  ASSERT_EQ(std::size(cases), static_cast<size_t>(StatusCode::kEmpty) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_EQ(static_cast<size_t>(cases[i].code), i);
    const Status status = cases[i].code == StatusCode::kOk ? Status::Ok() : Status::Make(cases[i].code, "x", 5);
    EXPECT_EQ(kestro::DriverStatusCode(status), cases[i].driverStatus) << suite::StatusCodeName(cases[i].code);
  }
}

}  // namespace
}  // namespace kestro_test
