// Turning a failed system call into a suite::Status: the errno value kept as
// the system error, and a context naming the operation and the path
// ("open /x/y"). Internal to platform/.
#pragma once

#include <string>
#include <string_view>

#include "common/status.h"

namespace platform {

inline suite::Status SystemStatus(int error, std::string_view operation, std::string_view path) {
  std::string context(operation);
  if (!path.empty()) {
    context += ' ';
    context += path;
  }
  return suite::Status::FromErrno(error, context);
}

}  // namespace platform
