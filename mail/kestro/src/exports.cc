// The cd* exports: the driver's only boundary. Each checks its pointers,
// calls the driver's C++ code, turns the Status into a driver status code
// and catches everything, so that no exception can cross into the host.
#include "driver_status.h"

#include "common/status.h"
#include "driver.h"
#include "kestro_driver.h"
#include "suite_export.h"
#include "tables.h"

namespace kestro {

uint32_t DriverStatusCode(const suite::Status& status) {
  switch (status.code()) {
    case StatusCode::kOk: return KESTRO_OK;
    case StatusCode::kIoError: return KESTRO_IO_ERROR;
    case StatusCode::kInvalidArgument: return KESTRO_UNKNOWN;
    case StatusCode::kTooShort: return KESTRO_SHORT_READ;
    case StatusCode::kNotRecognised: return KESTRO_NOT_A_STORE;
    case StatusCode::kNoMemory: return KESTRO_NO_MEMORY;
    case StatusCode::kEmpty: return KESTRO_NO_NODES;
    case StatusCode::kNotFound: return KESTRO_NOT_THERE;
    case StatusCode::kEndOfData: return KESTRO_NO_MORE;
    case StatusCode::kUnsupported: return KESTRO_BAD_ENCODING;
    case StatusCode::kBufferTooSmall: return KESTRO_BUFFER_TOO_SMALL;
    case StatusCode::kCorruption: return KESTRO_DAMAGED;
    // The driver's code gives none of these.
    case StatusCode::kExists:
    case StatusCode::kNoSpace:
    case StatusCode::kPermission:
    case StatusCode::kBusy:
    case StatusCode::kWrongKind:
    case StatusCode::kCancelled:
      return KESTRO_DAMAGED;
  }
  return KESTRO_DAMAGED;
}

}  // namespace kestro

using kestro::ChildKind;
using kestro::DriverStatusCode;
using kestro::Handle;

namespace {

// Runs `body` (which returns a driver status code). An exception -- only
// memory can run out outside the host's allocator -- is 8.
template <typename Body>
uint32_t Guarded(Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return KESTRO_NO_MEMORY;
  }
}

uint32_t FirstChild(const CtlStruct* ctl, uint32_t parent, uint32_t* child, ChildKind kind) {
  if (!ctl || !child) return KESTRO_UNKNOWN;
  return Guarded([&] { return DriverStatusCode(kestro::FirstChild(ctl, parent, kind, child)); });
}

uint32_t NextChild(const CtlStruct* ctl, uint32_t current, uint32_t* next, ChildKind kind) {
  if (!ctl || !next) return KESTRO_UNKNOWN;
  return Guarded([&] { return DriverStatusCode(kestro::NextChild(ctl, current, kind, next)); });
}

uint32_t ObjectData(CtlStruct* ctl, ObjectRequest* request, DataChunk* out, Handle handle) {
  if (!ctl || !request) return KESTRO_UNKNOWN;
  return Guarded([&] {
    kestro::Status tableGrowthFailure;
    const kestro::Status status = kestro::ObjectData(ctl, request, out, handle, &tableGrowthFailure);
    if (!tableGrowthFailure.ok()) ctl->lastStatus = DriverStatusCode(tableGrowthFailure);
    return DriverStatusCode(status);
  });
}

}  // namespace

extern "C" {

SUITE_EXPORT uint32_t cdGetInfo(KestroDriverInfo* info) {
  if (info) *info = KestroDriverInfo{0x20535044, {0, 0, 0, 0}, 24, 128};
  return KESTRO_OK;
}

SUITE_EXPORT uint32_t cdInitCtlStruct(CtlStruct* ctl) {
  if (!ctl) return KESTRO_UNKNOWN;
  kestro::ClearDriverFields(ctl);
  return KESTRO_OK;
}

SUITE_EXPORT uint32_t cdReleaseCtlStruct(CtlStruct*) { return KESTRO_OK; }

SUITE_EXPORT uint32_t cdStub(void) { return KESTRO_OK; }

SUITE_EXPORT uint32_t cdCheckFile(CtlStruct* ctl) {
  if (!ctl) return KESTRO_UNKNOWN;
  return Guarded([&] { return DriverStatusCode(kestro::CheckFile(ctl)); });
}

SUITE_EXPORT uint32_t cdInit(CtlStruct* ctl) {
  if (!ctl) return KESTRO_UNKNOWN;
  return Guarded([&] {
    kestro::Status treeFailure;
    const kestro::Status status = kestro::LoadStore(ctl, &treeFailure);
    // Loading succeeds even when a tree walk failed; that failure stays in
    // the last status.
    if (!status.ok()) ctl->lastStatus = DriverStatusCode(status);
    else if (!treeFailure.ok()) ctl->lastStatus = DriverStatusCode(treeFailure);
    return DriverStatusCode(status);
  });
}

SUITE_EXPORT uint32_t cdTerminate(CtlStruct* ctl) {
  if (ctl) kestro::ReleaseTables(ctl);
  return KESTRO_OK;
}

SUITE_EXPORT uint32_t cdGetRootContainer(CtlStruct* ctl, uint32_t* root) {
  if (!ctl || !root) return KESTRO_UNKNOWN;
  return Guarded([&] { return DriverStatusCode(kestro::RootContainer(ctl, root)); });
}

SUITE_EXPORT uint32_t cdGetFirstSubContainer(CtlStruct* ctl, uint32_t parent, uint32_t* child) {
  return FirstChild(ctl, parent, child, ChildKind::kFolder);
}

SUITE_EXPORT uint32_t cdGetNextSubContainer(CtlStruct* ctl, uint32_t current, uint32_t* next) {
  return NextChild(ctl, current, next, ChildKind::kFolder);
}

SUITE_EXPORT uint32_t cdGetFirstMsg(CtlStruct* ctl, uint32_t container, uint32_t* message) {
  return FirstChild(ctl, container, message, ChildKind::kMessage);
}

SUITE_EXPORT uint32_t cdGetNextMsg(CtlStruct* ctl, uint32_t current, uint32_t* next) {
  return NextChild(ctl, current, next, ChildKind::kMessage);
}

SUITE_EXPORT uint32_t cdGetObjectData(CtlStruct* ctl, ObjectRequest* request, DataChunk* out) {
  return ObjectData(ctl, request, out, Handle::kNodeId);
}

SUITE_EXPORT uint32_t cdGetObjectDataV1(CtlStruct* ctl, ObjectRequest* request, DataChunk* out) {
  return ObjectData(ctl, request, out, Handle::kTableIndex);
}

}  // extern "C"
