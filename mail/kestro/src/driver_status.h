// The one mapping from a Status to the driver status code an export returns
// (defined in exports.cc, the boundary).
#pragma once

#include <cstdint>

#include "common/status.h"

namespace kestro {

uint32_t DriverStatusCode(const suite::Status& status);

}  // namespace kestro
