/* Identification module of the document-filter kit: names the type of a
 * file as one of the kit's 16-bit file identifiers (see README.md for the
 * published table). Usable from C. */
#ifndef DFK_DFKFI_H
#define DFK_DFKFI_H

#include <stdint.h>

#include "suite_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Path type accepted by FIIdFileEx: a zero-terminated byte path. */
#define FI_PATH_TYPE_BYTES 2

/* Status values of FIIdFileEx. */
#define FI_OK 0
#define FI_ERR_ARGUMENT 1       /* unknown path type or a null pointer */
#define FI_ERR_OPEN 2           /* the file cannot be opened for reading */
#define FI_ERR_NOT_REGULAR 3    /* a directory, FIFO, socket or device */
#define FI_ERR_UNKNOWN_TYPE 4   /* the data cannot be named */
#define FI_ERR_NO_DATABASE 5    /* the magic database could not be loaded */

/* Identifies the file at `path`. On success returns FI_OK and stores the
 * file identifier in *fileId; the scratch buffer then holds the media type
 * the decision rests on (zero-terminated, at most scratchSize bytes plus the
 * terminator). On failure *fileId is left unchanged. `flags` must be 0. */
SUITE_EXPORT uint16_t FIIdFileEx(uint32_t pathType, const char* path, uint32_t flags, uint16_t* fileId,
                               char* scratch, uint32_t scratchSize);

/* How many times this process has loaded the magic database (diagnostics:
 * the database is loaded once and kept). */
SUITE_EXPORT uint32_t FIMagicLoadCount(void);

#ifdef __cplusplus
}
#endif

#endif
