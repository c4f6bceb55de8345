// Our detection plug-in: reads the start and the end of the file and names
// encrypted containers (see encryption_probe.h); everything else is "not
// known" and goes on to the document-filter kit.
#include <vector>

#include "outside/detect/detect.h"
#include "outside/detect/encryption_probe.h"
#include "platform/file.h"

extern "C" int32_t detect_file_type(const char* path) {
  try {
    if (!path) return DETECT_NOT_KNOWN;
    platform::File file;
    if (!platform::File::OpenForReading(path, &file).ok()) return DETECT_NOT_KNOWN;
    platform::FileInfo info;
    if (!file.Info(&info).ok() || info.kind != platform::FileKind::kRegular) return DETECT_NOT_KNOWN;
    // Most files are no container: their first bytes settle it.
    unsigned char lead[detect::kProbeLeadBytes];
    size_t leadRead = 0;
    if (!file.ReadFullyAt(0, lead, sizeof lead, &leadRead).ok() || leadRead == 0 ||
        !detect::MayBeContainer(lead, leadRead))
      return DETECT_NOT_KNOWN;
    std::vector<unsigned char> head(detect::kProbeHeadBytes);
    size_t headRead = 0;
    if (!file.ReadFullyAt(0, head.data(), head.size(), &headRead).ok() || headRead == 0) return DETECT_NOT_KNOWN;
    std::vector<unsigned char> tail(detect::kProbeTailBytes);
    const uint64_t tailStart = info.sizeBytes > tail.size() ? info.sizeBytes - tail.size() : 0;
    size_t tailRead = 0;
    if (!file.ReadFullyAt(tailStart, tail.data(), tail.size(), &tailRead).ok()) tailRead = 0;
    return detect::ProbeEncryption(head.data(), headRead, tail.data(), tailRead);
  } catch (...) {
    return DETECT_NOT_KNOWN;
  }
}
