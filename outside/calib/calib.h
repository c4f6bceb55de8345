/* The container-access library: opens mail stores through loadable drivers
 * (shared libraries exporting the cd* driver interface of kestro_driver.h).
 *
 * Status codes: 0 success; the driver's status codes (2..14) are passed
 * through unchanged; the library's own failures are the CA_ERR_* values,
 * all above 0xFF so they never collide with a driver's. */
#ifndef CALIB_H
#define CALIB_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <assert.h> /* static_assert */
#endif

#include "kestro_driver.h"
#include "suite_export.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  CA_OK = 0,
  CA_ERR_DRIVER_NOT_FOUND = 0x101,  /* the driver file could not be loaded */
  CA_ERR_DRIVER_INCOMPLETE = 0x102, /* a cd* export is missing */
  CA_ERR_FILE_NOT_OPENABLE = 0x103, /* the store file could not be opened */
  CA_ERR_NO_DRIVER_ACCEPTS = 0x104, /* no installed driver recognises the file */
  CA_ERR_BAD_ARGUMENT = 0x105,      /* null pointer or unknown driver id */
  CA_ERR_DRIVER_IN_USE = 0x106,     /* uninstall while a store is open with it */
  CA_ERR_NO_MEMORY = 0x107
};

/* An open store. The first word belongs to the caller; the rest is private. */
typedef struct CaStorage {
  uint32_t userWord;
} CaStorage;

static_assert(offsetof(CaStorage, userWord) == 0, "CaStorage layout");

/* Loads a driver. A name without '/' is looked for next to this library
 * first, then on the loader's search path. */
SUITE_EXPORT uint32_t caInstallDriver(const char* driverFileName, uint32_t* driverId);
SUITE_EXPORT uint32_t caUninstallDriver(uint32_t driverId);
/* Opens `path` with the first installed driver whose cdCheckFile accepts it,
 * then loads it (cdInit). `flags` must be 0. */
SUITE_EXPORT uint32_t caOpenStorage(const char* path, uint32_t flags, CaStorage** storage);
SUITE_EXPORT uint32_t caCloseStorage(CaStorage* storage);
SUITE_EXPORT uint32_t caGetRootContainerHnd(CaStorage* storage, uint32_t* folder);
SUITE_EXPORT uint32_t caGetFirstSubContainer(CaStorage* storage, uint32_t folder, uint32_t* child);
SUITE_EXPORT uint32_t caGetNextSubContainer(CaStorage* storage, uint32_t folder, uint32_t* next);
SUITE_EXPORT uint32_t caGetFirstMessage(CaStorage* storage, uint32_t folder, uint32_t* message);
SUITE_EXPORT uint32_t caGetNextMessage(CaStorage* storage, uint32_t message, uint32_t* next);
/* Answers one request through the driver; `out` may be null. */
SUITE_EXPORT uint32_t caGetObjectData(CaStorage* storage, ObjectRequest* request, DataChunk* out);

#ifdef __cplusplus
}
#endif

#endif /* CALIB_H */
