// The codes the fuzz targets ask of every object they reach: each code of the
// driver's request table, then two it does not answer.
#pragma once

#include <cstdint>
#include <vector>

#include "request_table.h"

namespace kestro_fuzz {

inline const std::vector<uint32_t>& AskedCodes() {
  static const std::vector<uint32_t> codes = [] {
    std::vector<uint32_t> all;
    for (const kestro::RequestEntry& entry : kestro::RequestTable()) all.push_back(entry.code);
    all.push_back(11);  // an enumeration status, not a request code
    all.push_back(0xFFFFFFFF);
    return all;
  }();
  return codes;
}

}  // namespace kestro_fuzz
