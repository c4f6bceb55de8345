// Advisory whole-file locks that belong to one open file (open file
// description locks): two opens of one file in the same process exclude each
// other as two processes do, and a lock ends with its file or its process.
//
// Conventions: Status::Ok() when the lock was taken or released; else the
// errno in systemError() and the context "lock <path>". Taking a lock is
// fault point kOpen.
#pragma once

#include "common/status.h"
#include "platform/file.h"

namespace platform {

// Takes an exclusive lock without waiting. When another open file holds a
// lock: StatusCode::kBusy with systemError() EAGAIN.
suite::Status TryLockExclusive(const File& file);
// Releases a lock taken on `file`.
suite::Status UnlockFile(const File& file);

}  // namespace platform
