// The container-access library: a registry of installed drivers, and one
// open store per CaStorage holding the file, the control structure and the
// callbacks the driver works through.
#include "calib.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "file_source.h"
#include "platform/dynamic_library.h"

namespace {

struct Driver {
  uint32_t id = 0;
  platform::DynamicLibrary library;
  uint32_t openStores = 0;
  decltype(&cdInitCtlStruct) initCtl = nullptr;
  decltype(&cdCheckFile) checkFile = nullptr;
  decltype(&cdInit) init = nullptr;
  decltype(&cdTerminate) terminate = nullptr;
  decltype(&cdReleaseCtlStruct) releaseCtl = nullptr;
  decltype(&cdGetRootContainer) root = nullptr;
  decltype(&cdGetFirstSubContainer) firstSub = nullptr;
  decltype(&cdGetNextSubContainer) nextSub = nullptr;
  decltype(&cdGetFirstMsg) firstMsg = nullptr;
  decltype(&cdGetNextMsg) nextMsg = nullptr;
  decltype(&cdGetObjectData) objectData = nullptr;
};

struct Storage {
  CaStorage visible{};  // first, so that the caller's handle points at it
  Driver* driver = nullptr;
  calib::FileSource file;
  CtlStruct ctl{};
};

std::mutex registryLock;
std::vector<std::unique_ptr<Driver>> drivers;
uint32_t nextDriverId = 1;

template <typename F>
bool Bind(const platform::DynamicLibrary& library, const char* name, F* out) {
  *out = reinterpret_cast<F>(library.Symbol(name));
  return *out != nullptr;
}

bool BindAll(Driver* d) {
  const auto& l = d->library;
  return Bind(l, "cdInitCtlStruct", &d->initCtl) && Bind(l, "cdCheckFile", &d->checkFile) &&
         Bind(l, "cdInit", &d->init) && Bind(l, "cdTerminate", &d->terminate) &&
         Bind(l, "cdReleaseCtlStruct", &d->releaseCtl) && Bind(l, "cdGetRootContainer", &d->root) &&
         Bind(l, "cdGetFirstSubContainer", &d->firstSub) && Bind(l, "cdGetNextSubContainer", &d->nextSub) &&
         Bind(l, "cdGetFirstMsg", &d->firstMsg) && Bind(l, "cdGetNextMsg", &d->nextMsg) &&
         Bind(l, "cdGetObjectData", &d->objectData);
}

// The host callbacks the driver uses: the C allocator and the file source.
void* HostAlloc(size_t size) { return std::malloc(size); }
void HostFree(void* p) { std::free(p); }
void* HostRealloc(void* p, size_t size) { return std::realloc(p, size); }
void HostMove(void* d, const void* s, size_t n) { std::memmove(d, s, n); }
int HostSeek(void* f, int64_t offset, int origin) { return static_cast<calib::FileSource*>(f)->Seek(offset, origin); }
int64_t HostTell(void* f) { return static_cast<calib::FileSource*>(f)->Tell(); }
int HostSeek64(void* f, const uint64_t* offset) { return static_cast<calib::FileSource*>(f)->Seek64(*offset); }
size_t HostRead(void* buffer, size_t itemSize, size_t count, void* f) {
  return static_cast<calib::FileSource*>(f)->Read(buffer, itemSize, count);
}

void PrepareCtl(Storage* s) {
  s->ctl = CtlStruct{};
  s->ctl.fileHandle = &s->file;
  s->ctl.alloc = HostAlloc;
  s->ctl.free = HostFree;
  s->ctl.realloc = HostRealloc;
  s->ctl.move = HostMove;
  s->ctl.seekWithOrigin = HostSeek;
  s->ctl.tell = HostTell;
  s->ctl.seek64 = HostSeek64;
  s->ctl.read = HostRead;
}

Storage* Cast(CaStorage* storage) { return reinterpret_cast<Storage*>(storage); }

// A name without '/' is looked for next to this library first, then on the
// loader's search path. The copy beside this library is kept as soon as it
// loads: loading it once to probe and again to keep would run its
// initialisation twice.
bool LoadDriverLibrary(const char* name, platform::DynamicLibrary* library) {
  const std::string path(name);
  if (path.find('/') == std::string::npos) {
    const std::string here = platform::DirectoryOfAddress(reinterpret_cast<const void*>(&caInstallDriver));
    if (!here.empty() && library->Load(here + "/" + path).ok()) return true;
  }
  return library->Load(path).ok();
}

}  // namespace

extern "C" {

uint32_t caInstallDriver(const char* driverFileName, uint32_t* driverId) {
  if (!driverFileName || !driverId) return CA_ERR_BAD_ARGUMENT;
  auto driver = std::unique_ptr<Driver>(new (std::nothrow) Driver);
  if (!driver) return CA_ERR_NO_MEMORY;
  if (!LoadDriverLibrary(driverFileName, &driver->library)) return CA_ERR_DRIVER_NOT_FOUND;
  if (!BindAll(driver.get())) return CA_ERR_DRIVER_INCOMPLETE;
  std::lock_guard<std::mutex> lock(registryLock);
  driver->id = nextDriverId++;
  *driverId = driver->id;
  drivers.push_back(std::move(driver));
  return CA_OK;
}

uint32_t caUninstallDriver(uint32_t driverId) {
  std::lock_guard<std::mutex> lock(registryLock);
  for (auto it = drivers.begin(); it != drivers.end(); ++it) {
    if ((*it)->id != driverId) continue;
    if ((*it)->openStores) return CA_ERR_DRIVER_IN_USE;
    drivers.erase(it);
    return CA_OK;
  }
  return CA_ERR_BAD_ARGUMENT;
}

uint32_t caOpenStorage(const char* path, uint32_t flags, CaStorage** storage) {
  if (!path || !storage || flags != 0) return CA_ERR_BAD_ARGUMENT;
  *storage = nullptr;
  auto s = std::unique_ptr<Storage>(new (std::nothrow) Storage);
  if (!s) return CA_ERR_NO_MEMORY;
  if (s->file.Open(path) != 0) return CA_ERR_FILE_NOT_OPENABLE;
  std::lock_guard<std::mutex> lock(registryLock);
  for (auto& d : drivers) {
    PrepareCtl(s.get());
    d->initCtl(&s->ctl);
    if (d->checkFile(&s->ctl) != 0) continue;
    const uint32_t status = d->init(&s->ctl);
    if (status != 0) {
      d->terminate(&s->ctl);
      return status;
    }
    s->driver = d.get();
    ++d->openStores;
    *storage = &s.release()->visible;
    return CA_OK;
  }
  return CA_ERR_NO_DRIVER_ACCEPTS;
}

uint32_t caCloseStorage(CaStorage* storage) {
  if (!storage) return CA_ERR_BAD_ARGUMENT;
  std::unique_ptr<Storage> s(Cast(storage));
  const uint32_t status = s->driver->terminate(&s->ctl);
  s->driver->releaseCtl(&s->ctl);
  std::lock_guard<std::mutex> lock(registryLock);
  --s->driver->openStores;
  return status;
}

uint32_t caGetRootContainerHnd(CaStorage* storage, uint32_t* folder) {
  if (!storage) return CA_ERR_BAD_ARGUMENT;
  Storage* s = Cast(storage);
  return s->driver->root(&s->ctl, folder);
}

uint32_t caGetFirstSubContainer(CaStorage* storage, uint32_t folder, uint32_t* child) {
  if (!storage) return CA_ERR_BAD_ARGUMENT;
  Storage* s = Cast(storage);
  return s->driver->firstSub(&s->ctl, folder, child);
}

uint32_t caGetNextSubContainer(CaStorage* storage, uint32_t folder, uint32_t* next) {
  if (!storage) return CA_ERR_BAD_ARGUMENT;
  Storage* s = Cast(storage);
  return s->driver->nextSub(&s->ctl, folder, next);
}

uint32_t caGetFirstMessage(CaStorage* storage, uint32_t folder, uint32_t* message) {
  if (!storage) return CA_ERR_BAD_ARGUMENT;
  Storage* s = Cast(storage);
  return s->driver->firstMsg(&s->ctl, folder, message);
}

uint32_t caGetNextMessage(CaStorage* storage, uint32_t message, uint32_t* next) {
  if (!storage) return CA_ERR_BAD_ARGUMENT;
  Storage* s = Cast(storage);
  return s->driver->nextMsg(&s->ctl, message, next);
}

uint32_t caGetObjectData(CaStorage* storage, ObjectRequest* request, DataChunk* out) {
  if (!storage || !request) return CA_ERR_BAD_ARGUMENT;
  Storage* s = Cast(storage);
  return s->driver->objectData(&s->ctl, request, out);
}

}  // extern "C"
