/* The identification module's header must compile as C. */
#include "outside/dfk/dfkfi.h"

int dfk_c_header_check(void) {
  uint32_t (*loads)(void) = FIMagicLoadCount;
  return loads != 0;
}
