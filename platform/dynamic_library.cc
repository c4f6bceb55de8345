#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

#include "platform/fault_injection.h"
#include "platform/system_status.h"

namespace platform {

DynamicLibrary::~DynamicLibrary() { Release(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(other.handle_) {
  other.handle_ = nullptr;
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

suite::Status DynamicLibrary::Load(const std::string& path) {
  Release();
  if (int e = FaultAt(FaultPoint::kOpen)) return SystemStatus(e, "load", path);
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    // The loader tells no errno; its message says what went wrong and where.
    const char* text = dlerror();
    return suite::Status::IoError(text ? text : "cannot load library " + path);
  }
  return suite::Status::Ok();
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (!handle_) return nullptr;
  return dlsym(handle_, name);
}

void DynamicLibrary::Release() {
  if (handle_) {
    dlclose(handle_);
    handle_ = nullptr;
  }
}

std::string DirectoryOfAddress(const void* address) {
  Dl_info info {};
  if (dladdr(address, &info) == 0 || !info.dli_fname) return std::string();
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string ProgramDirectory() {
  std::vector<char> buffer(4096);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return std::string();
  std::string path(buffer.data(), static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace platform
