/* The library's header must compile as C, layout checks included. */
#include "calib.h"

size_t calib_c_header_check(void) {
  uint32_t (*open)(const char*, uint32_t, CaStorage**) = caOpenStorage;
  return sizeof(CaStorage) + (open != 0);
}
