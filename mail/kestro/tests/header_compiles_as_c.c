/* The driver interface header must compile as C; its static_asserts pin the
 * layout for C callers too, and the request codes are a plain C enum. */
#include "kestro_driver.h"

size_t kestro_header_c_check(void) {
  ObjectRequest request = {KESTRO_REQUEST_SUBJECT, 0x122, 0, 0, 0, 0, 0};
  KestroRequestCode code = KESTRO_REQUEST_RTF_ONLY;
  return sizeof(CtlStruct) + sizeof(ObjectRequest) + sizeof(DataChunk) + request.code + (size_t)code;
}
