/* The detection plug-in contract. searcher loads "detect/detect.so" below
 * its base directory for each examined file and calls detect_file_type with
 * the file's path; the plug-in opens and reads the file itself.
 *
 * Result: 0 "not known" (the file goes on to the document-filter kit);
 * exactly 0xFF a special result; any other value carries a type number in
 * its low 24 bits and the encryption flag in bit 30. Bits 24-29 and 31 are
 * ignored. */
#ifndef DETECT_DETECT_H
#define DETECT_DETECT_H

#include <stdint.h>

#include "suite_export.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DETECT_EXPORT_NAME "detect_file_type"
#define DETECT_NOT_KNOWN 0
#define DETECT_SPECIAL_RESULT 0xFF
#define DETECT_TYPE_MASK 0x00FFFFFFu
#define DETECT_ENCRYPTED_BIT 0x40000000u

typedef int32_t (*DetectFileTypeFn)(const char* path);

SUITE_EXPORT int32_t detect_file_type(const char* path);

#ifdef __cplusplus
}
#endif

#endif
