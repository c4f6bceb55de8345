#include "common/status.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using suite::Status;
using suite::StatusCode;

TEST(StatusTest, SuccessCarriesNothing) {
  const Status ok;
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.systemError(), 0);
  EXPECT_EQ(ok.ToString(), "ok");
  EXPECT_TRUE(ok.Within("outer").ok());
}

TEST(StatusTest, SystemErrorsMapToCodes) {
  const struct {
    int error;
    StatusCode code;
  } cases[] = {
      {ENOENT, StatusCode::kNotFound}, {EEXIST, StatusCode::kExists},     {ENOSPC, StatusCode::kNoSpace},
      {EDQUOT, StatusCode::kNoSpace},  {ENOMEM, StatusCode::kNoMemory},   {EACCES, StatusCode::kPermission},
      {ELOOP, StatusCode::kWrongKind}, {EAGAIN, StatusCode::kBusy},       {EIO, StatusCode::kIoError},
      {0, StatusCode::kIoError},       {EINTR, StatusCode::kCancelled},
  };
  for (const auto& c : cases) {
    const Status s = Status::FromErrno(c.error, "open /x");
    EXPECT_EQ(s.code(), c.code) << c.error;
    EXPECT_EQ(s.systemError(), c.error);
    EXPECT_FALSE(s.ok());
  }
}

TEST(StatusTest, TextNamesCodeContextAndSystemError) {
  EXPECT_EQ(Status::FromErrno(ENOSPC, "write /x/0.wrd").ToString(),
            "no space: write /x/0.wrd (No space left on device)");
  EXPECT_EQ(Status::Corruption("word table: entry count").Within("open index").ToString(),
            "corruption: open index: word table: entry count");
}

Status FailsAtSecond(int* reached) {
  SUITE_RETURN_IF_ERROR(Status::Ok());
  ++*reached;
  SUITE_RETURN_IF_ERROR(Status::Busy("writer"));
  ++*reached;
  return Status::Ok();
}

TEST(StatusTest, ReturnIfErrorStopsAtTheFirstFailure) {
  int reached = 0;
  EXPECT_TRUE(FailsAtSecond(&reached).Is(StatusCode::kBusy));
  EXPECT_EQ(reached, 1);
}

}  // namespace
