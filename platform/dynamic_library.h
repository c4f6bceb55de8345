// Loading a shared library by path and looking up its exports.
//
// Conventions: Load returns Status::Ok() or a failure whose context is the
// loader's own message (which names the path); loading is fault point kOpen.
// Symbol gives null for a missing export; the directory lookups give "" when
// the answer is unknown.
#pragma once

#include <string>

#include "common/status.h"

namespace platform {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Loads the library. A path without '/' is looked up on the loader's
  // search path.
  suite::Status Load(const std::string& path);
  bool IsLoaded() const { return handle_ != nullptr; }
  // The export's address, or null.
  void* Symbol(const char* name) const;
  // Releases the library (also done by the destructor).
  void Release();

 private:
  void* handle_ = nullptr;
};

// The directory that holds the shared object or program containing `address`
// (for finding files next to a library), or "" when unknown.
std::string DirectoryOfAddress(const void* address);
// The directory of the running program, or "".
std::string ProgramDirectory();

}  // namespace platform
