#include "output.h"

#include "host.h"

namespace kestro {

namespace {

// Adds `size` to needed; a total beyond 32 bits cannot fit any buffer.
bool Count(DataChunk* out, uint64_t size) {
  const uint64_t total = uint64_t{out->needed} + size;
  if (total > UINT32_MAX) {
    out->needed = UINT32_MAX;
    return false;
  }
  out->needed = static_cast<uint32_t>(total);
  return true;
}

bool Fits(const DataChunk* out, uint64_t size) {
  return out->capacity >= out->needed && out->written <= out->capacity && size <= out->capacity - out->written;
}

}  // namespace

Status ReserveCountingFirst(DataChunk* out, uint64_t size, uint8_t** destination) {
  *destination = nullptr;
  const bool counted = Count(out, size);
  if (!out->buffer) return counted ? Status::Ok() : BufferTooSmall();
  if (!counted || !Fits(out, size)) return BufferTooSmall();
  *destination = static_cast<uint8_t*>(out->buffer) + out->written;
  out->written += static_cast<uint32_t>(size);
  return Status::Ok();
}

Status ReserveCapacityFirst(DataChunk* out, uint64_t size, uint8_t** destination) {
  *destination = nullptr;
  if (!Count(out, size) || !Fits(out, size)) return BufferTooSmall();
  if (!out->buffer) return Status::Ok();
  *destination = static_cast<uint8_t*>(out->buffer) + out->written;
  out->written += static_cast<uint32_t>(size);
  return Status::Ok();
}

Status AppendCountingFirst(const CtlStruct* ctl, DataChunk* out, const void* data, uint32_t size) {
  uint8_t* destination;
  const Status status = ReserveCountingFirst(out, size, &destination);
  if (status.ok() && destination) HostMove(ctl, destination, data, size);
  return status;
}

Status AppendCapacityFirst(const CtlStruct* ctl, DataChunk* out, const void* data, uint32_t size) {
  uint8_t* destination;
  const Status status = ReserveCapacityFirst(out, size, &destination);
  if (status.ok() && destination) HostMove(ctl, destination, data, size);
  return status;
}

}  // namespace kestro
