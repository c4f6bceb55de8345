// Block decoding: method 0 stores blocks plain, method 1 with a byte
// permutation. Other methods (the cyclic one included) are not read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "status.h"

namespace kestro {

extern const uint8_t kPermutationDecode[256];

inline constexpr uint8_t kEncodingNone = 0;
inline constexpr uint8_t kEncodingPermutation = 1;

// Replaces each of `size` bytes by its decoded value. Out of line: a small
// function of its own keeps the per-byte loop tight wherever it is called.
void PermutationDecode(uint8_t* data, size_t size);

// Decodes `size` bytes in place; unsupported for any other method.
inline Status DecodeBlock(uint8_t method, uint8_t* data, size_t size) {
  if (method == kEncodingNone) return Status::Ok();
  if (method != kEncodingPermutation) return BadEncoding();
  PermutationDecode(data, size);
  return Status::Ok();
}

}  // namespace kestro
