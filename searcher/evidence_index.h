// Writing the evidence index: the header, one File element per file and
// the closing line, every line ending in CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/status.h"
#include "platform/output_file.h"

namespace searcher {

// A buffered writer over the index file. The first write error is
// remembered and nothing more is written: an index that misses files must
// not look complete, so the walk stops at it and the caller removes the file.
class IndexOutput {
 public:
  explicit IndexOutput(platform::OutputFile& file) : file_(file) {}
  void Write(std::string_view text);
  // Puts everything written so far on disk (the index file lists itself
  // with what has reached the disk when the walk meets it).
  void Flush();
  const suite::Status& Error() const { return error_; }

 private:
  platform::OutputFile& file_;
  std::string buffer_;
  suite::Status error_;
};

// The lines before the first File element, for an index named
// `<name>.eidx` started at `startUnixMillis`.
std::string IndexHeader(std::string_view name, int64_t startUnixMillis);
inline constexpr char kIndexClosingLine[] = "</EvidenceIndex>\r\n";

// One File element. `fileName`, `directoryPath` and `relativeDirectoryPath`
// are escaped here; `digest` is 32 hexadecimal digits (or empty when the
// file could not be read); `timeSizeText` is ReadFileInfo's text.
void WriteFileElement(IndexOutput& out, int64_t fileNumber, std::string_view fileName, std::string_view directoryPath,
                      std::string_view relativeDirectoryPath, std::string_view digest, uint32_t typeCode,
                      bool encrypted, std::string_view timeSizeText);

}  // namespace searcher
