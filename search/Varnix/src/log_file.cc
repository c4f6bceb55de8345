#include "log_file.h"

#include "platform/error_text.h"
#include "platform/file.h"

namespace varnix {

void LogFailure(int systemError, const std::string& what) {
  std::string text = platform::ErrorText(systemError > 0 ? systemError : 5 /* EIO */) + what + "\n";
  platform::File log;
  if (platform::File::Create("index.log", &log).ok()) (void)log.Write(text.data(), text.size());
}

}  // namespace varnix
