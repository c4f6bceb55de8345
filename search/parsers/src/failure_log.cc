#include "failure_log.h"

#include "platform/error_text.h"
#include "platform/file.h"

namespace parsers {

void LogOpenFailure(int error, const std::string& name) noexcept {
  try {
    std::string text = platform::ErrorText(error);
    text += name;
    text += "\n";
    platform::File log;
    if (!platform::File::Create("log.log", &log).ok()) return;
    (void)log.Write(text.data(), text.size());
  } catch (...) {
    // Out of memory while logging: nothing more useful can be done.
  }
}

}  // namespace parsers
