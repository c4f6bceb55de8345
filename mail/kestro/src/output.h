// Appending an answer to the caller's output record. Two rules:
//  - counting first: count the piece in `needed`; a size query (no buffer)
//    stops there with success; otherwise the piece must fit (else buffer too small);
//  - capacity first: count the piece; it must fit the capacity even for a
//    size query (else buffer too small); with a buffer it is then copied.
// Both never write past the capacity, whatever `written` says.
#pragma once

#include <cstdint>

#include "kestro_driver.h"
#include "status.h"

namespace kestro {

// Reserves `size` bytes by the counting-first rule. On success *destination
// is where the caller writes the piece, or null for a size query.
Status ReserveCountingFirst(DataChunk* out, uint64_t size, uint8_t** destination);
Status ReserveCapacityFirst(DataChunk* out, uint64_t size, uint8_t** destination);

Status AppendCountingFirst(const CtlStruct* ctl, DataChunk* out, const void* data, uint32_t size);
Status AppendCapacityFirst(const CtlStruct* ctl, DataChunk* out, const void* data, uint32_t size);

}  // namespace kestro
