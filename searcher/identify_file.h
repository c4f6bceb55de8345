// One pass over a file: its MD5 digest, its file type code and the
// encryption flag, reading the file once in 1024-byte blocks.
#pragma once

#include <cstdint>
#include <string>

#include "platform/entry_file.h"
#include "searcher/signatures/signature_test.h"

namespace searcher {

inline constexpr size_t kBlockBytes = 1024;
inline constexpr size_t kDigestTextBytes = 33;  // 32 hex digits and a terminator

// Returns 0 when done, 1 when the file cannot be opened for reading or a
// read fails (what was read is then not the whole file). Only
// regular files are read: a directory, FIFO, socket or device counts as a
// file that cannot be opened (reading one could block or never end). On 1
// the digest and type code are left as they were; *encrypted is cleared
// whenever anything is wanted. `fileSize` is the size the file system
// reports (ReadFileInfo). With neither result wanted the file is not opened.
int IdentifyFile(const std::string& path, bool wantDigest, bool wantType, char digest[kDigestTextBytes],
                 uint32_t* typeCode, bool* encrypted, uint64_t fileSize,
                 const SignatureTestFn* tests = StandardSignatureTests());

// The same pass, digest and type both wanted, over a file the walk opened
// (its kind and size are the ones recorded when it was opened; anything but
// a regular file gives 1). `pathForOthers` names the file for the plug-in
// and the kit, which open it themselves: best the path to the open
// descriptor, so that they read the very file the digest was taken of.
int IdentifyEntryFile(platform::EntryFile& file, const std::string& pathForOthers, char digest[kDigestTextBytes],
                      uint32_t* typeCode, bool* encrypted, const SignatureTestFn* tests = StandardSignatureTests());

}  // namespace searcher
