// Every request code the driver answers, paired with its handler: the one
// place that says which code runs what.
#pragma once

#include <cstdint>
#include <span>

#include "request.h"

namespace kestro {

enum class RequestSource : uint8_t {
  kNodeData,   // the handler runs on the node's data, read before it is called
  kNodeTable,  // the handler needs only the node table (cdGetObjectData only)
};

struct RequestEntry {
  uint32_t code;
  Handler handler;
  RequestSource source;
};

// The entry for `code`, or null when the driver does not answer it.
const RequestEntry* FindRequest(uint32_t code);

// Every entry, in ascending code order.
std::span<const RequestEntry> RequestTable();

}  // namespace kestro
