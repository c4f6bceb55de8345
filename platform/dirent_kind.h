// The kind readdir reports for an entry, as a FileKind. Internal to platform/.
#pragma once

#include <dirent.h>

#include "platform/file_info.h"

namespace platform {

// kOther when the file system does not say (DT_UNKNOWN) or names a kind we
// have no name for.
inline FileKind KindOfDirent(unsigned char type) {
  switch (type) {
    case DT_REG: return FileKind::kRegular;
    case DT_DIR: return FileKind::kDirectory;
    case DT_LNK: return FileKind::kSymlink;
    case DT_FIFO: return FileKind::kFifo;
    case DT_SOCK: return FileKind::kSocket;
    case DT_CHR: return FileKind::kCharDevice;
    case DT_BLK: return FileKind::kBlockDevice;
    default: return FileKind::kOther;
  }
}

}  // namespace platform
