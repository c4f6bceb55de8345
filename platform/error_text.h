// The system's message text for an error number. Cannot fail: an unknown
// number gets the system's "Unknown error" text.
#pragma once

#include <string>

namespace platform {

// The text for errno value `error`, followed by "\n" (system message texts
// end with a line break).
std::string ErrorText(int error);

// The calling thread's last error number (errno).
int LastError();

}  // namespace platform
