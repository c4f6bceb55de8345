/* The mail-store driver interface: the control structure that the
 * container-access library fills and the driver extends with its tables, the
 * object request and output records, the driver status codes and the cd*
 * exports of libkestro.so.
 *
 * 64-bit layout: integer fields keep their 32-bit (or stated) widths; every
 * field that holds a pointer, a file handle or a callback is pointer-sized.
 * The static_asserts at the end pin the offsets. Usable from C and C++. */
#ifndef KESTRO_DRIVER_H
#define KESTRO_DRIVER_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <assert.h> /* static_assert */
#endif

#include "suite_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Driver status codes; the same numbers travel through the container-access
 * library to its callers. */
enum {
  KESTRO_OK = 0,
  KESTRO_IO_ERROR = 2,       /* seek, position or block read failed; a date could not be converted */
  KESTRO_UNKNOWN = 3,        /* unknown handle, block or request code */
  KESTRO_SHORT_READ = 6,     /* short read of the header or of an index page */
  KESTRO_NOT_A_STORE = 7,    /* magic, size or page type wrong */
  KESTRO_NO_MEMORY = 8,
  KESTRO_NO_NODES = 9,       /* nothing was loaded */
  KESTRO_NOT_THERE = 10,     /* attachment, chunk or property absent */
  KESTRO_NO_MORE = 11,       /* no (more) sub-containers or messages */
  KESTRO_BAD_ENCODING = 12,  /* block encoding other than none or permutation */
  KESTRO_BUFFER_TOO_SMALL = 13,
  KESTRO_DAMAGED = 14        /* damaged or unexpected structure */
};

/* Request codes: word 0 of an ObjectRequest names what cdGetObjectData
 * answers. Codes 20, 67 and 69 are answered from the node table alone; the
 * others read the node's data. Any other code gives KESTRO_UNKNOWN. */
typedef enum KestroRequestCode {
  KESTRO_REQUEST_DISPLAY_NAME = 10,
  KESTRO_REQUEST_MESSAGE_ID = 20,          /* "<nid in hex>@kestro.local" */
  KESTRO_REQUEST_SENDER_NAME = 22,
  KESTRO_REQUEST_SENDER_ADDRESS = 23,
  KESTRO_REQUEST_EMPTY_24 = 24,            /* succeeds, writes nothing */
  KESTRO_REQUEST_SENT_DATE = 25,           /* "YYYY-MM-DD hh:mm:ss.mmm", UTC */
  KESTRO_REQUEST_RECIPIENT_NAME = 28,
  KESTRO_REQUEST_RECIPIENT_ADDRESS = 29,
  KESTRO_REQUEST_EMPTY_30 = 30,            /* succeeds, writes nothing */
  KESTRO_REQUEST_RECEIVED_DATE = 31,
  KESTRO_REQUEST_SUBJECT = 34,             /* subject prefix bytes removed */
  KESTRO_REQUEST_PLAIN_BODY = 42,
  KESTRO_REQUEST_HTML_BODY = 43,
  KESTRO_REQUEST_ATTACHMENT_COUNT = 59,    /* result in word 3 */
  KESTRO_REQUEST_ATTACHMENT_FILE_NAME = 60,
  KESTRO_REQUEST_ATTACHMENT_CHUNK = 61,    /* word 4 attachment id, word 3 chunk index */
  KESTRO_REQUEST_ATTACHMENT_LIST = 62,     /* separator record in word 6 */
  KESTRO_REQUEST_ATTACHMENT_ID = 63,       /* word 4 attachment ordinal */
  KESTRO_REQUEST_ATTACHMENT_SIZE = 64,     /* word 4 attachment ordinal; result in word 3 */
  KESTRO_REQUEST_CODE_PAGE = 66,           /* result in word 5 */
  KESTRO_REQUEST_NODE_ID_PATH = 67,        /* 4-byte node ids, outermost first */
  KESTRO_REQUEST_TRANSPORT_HEADERS = 68,
  KESTRO_REQUEST_FOLDER_NAME_PATH = 69,    /* names joined by "|" */
  KESTRO_REQUEST_RTF_AS_TEXT = 105,        /* "=XX" per byte of the compressed RTF */
  KESTRO_REQUEST_ATTACHMENT_DATA_RAW = 106, /* a block list is returned unexpanded */
  KESTRO_REQUEST_RTF_AS_BYTES = 107,
  KESTRO_REQUEST_RTF_ONLY = 108            /* word 3: 1 when only an RTF body exists */
} KestroRequestCode;

/* One block-tree leaf entry, kept as the file holds it (12 bytes). */
typedef struct KestroBlockEntry {
  uint32_t bid;
  uint32_t ib;  /* file offset of the block */
  uint16_t cb;  /* bytes of data in the block */
  uint16_t cRef;
} KestroBlockEntry;

/* One node-tree leaf entry (16 bytes). */
typedef struct KestroNodeEntry {
  uint32_t nid;
  uint32_t bidData;
  uint32_t bidSub;    /* 0 when the node has no subnode list */
  uint32_t nidParent;
} KestroNodeEntry;

typedef struct KestroBlockTable {
  uint32_t capacity;
  uint32_t count;
  KestroBlockEntry* entries;
} KestroBlockTable;

typedef struct KestroNodeTable {
  uint32_t capacity;
  uint32_t count;
  KestroNodeEntry* entries;
} KestroNodeTable;

/* Host callbacks. Seeks return 0 on success; read returns the number of
 * items read (0 = failure); alloc and realloc return null on failure; move
 * copies with overlap allowed. Origin of seekWithOrigin: 0 start, 2 end. */
typedef void* (*KestroAllocFn)(size_t size);
typedef void (*KestroFreeFn)(void* pointer);
typedef void* (*KestroReallocFn)(void* pointer, size_t size);
typedef void (*KestroMoveFn)(void* destination, const void* source, size_t count);
typedef int (*KestroSeekFn)(void* fileHandle, int64_t offset, int origin);
typedef int64_t (*KestroTellFn)(void* fileHandle); /* -1 on failure */
typedef int (*KestroSeek64Fn)(void* fileHandle, const uint64_t* offset);
typedef size_t (*KestroReadFn)(void* buffer, size_t itemSize, size_t itemCount, void* fileHandle);

/* The driver control structure: one per open store, allocated and owned by
 * the host. Host words belong to the host; the driver never touches them. */
typedef struct CtlStruct {
  uint32_t hostWord1;
  uint32_t hostWord2;
  uint32_t hostWord3;
  void* fileHandle;
  uint32_t lastStatus;   /* driver: status of the last failure in loading or table growth */
  uint32_t hostWord4;
  KestroAllocFn alloc;
  KestroFreeFn free;
  KestroReallocFn realloc;
  KestroMoveFn move;
  uint32_t hostWord5;
  uint32_t hostWord6;
  KestroSeekFn seekWithOrigin;
  KestroTellFn tell;
  uint32_t hostWord7;
  KestroSeek64Fn seek64;
  KestroReadFn read;
  uint32_t hostWord8;
  uint8_t encodingMethod;     /* driver: bCryptMethod of the header */
  uint64_t blockTreeRoot;     /* driver: file offset of the block B-tree root page */
  uint64_t nodeTreeRoot;      /* driver: file offset of the node B-tree root page */
  KestroBlockTable blockTable;
  KestroNodeTable nodeTable;
} CtlStruct;

/* Output record: a request appends its answer to what it already holds. */
typedef struct DataChunk {
  uint32_t capacity;  /* bytes the buffer holds */
  uint32_t needed;    /* running count of bytes the answer takes */
  uint32_t written;   /* bytes placed so far */
  uint32_t reserved;
  void* buffer;       /* null for a size query */
} DataChunk;

/* One object-data request: seven words, the last one a pointer. */
typedef struct ObjectRequest {
  uint32_t code;       /* request code (KestroRequestCode) */
  uint32_t handle;     /* node id of the folder or message */
  uint32_t unused;
  uint32_t word3;      /* argument or result */
  uint32_t word4;      /* argument */
  uint32_t word5;      /* result */
  DataChunk* separator; /* separator text of the attachment list */
} ObjectRequest;

/* Filled by cdGetInfo: 0x20535044, four zeros, 24, 128. */
typedef struct KestroDriverInfo {
  uint32_t signature;
  uint32_t reserved[4];
  uint32_t value24;
  uint32_t value128;
} KestroDriverInfo;

static_assert(sizeof(KestroBlockEntry) == 12, "block entry layout");
static_assert(sizeof(KestroNodeEntry) == 16, "node entry layout");
static_assert(offsetof(KestroNodeEntry, nidParent) == 12, "node entry layout");
static_assert(offsetof(KestroBlockEntry, cb) == 8, "block entry layout");
static_assert(sizeof(void*) == 8, "the pinned layout is the 64-bit one");
static_assert(offsetof(CtlStruct, fileHandle) == 16, "CtlStruct layout");
static_assert(offsetof(CtlStruct, lastStatus) == 24, "CtlStruct layout");
static_assert(offsetof(CtlStruct, hostWord4) == 28, "CtlStruct layout");
static_assert(offsetof(CtlStruct, alloc) == 32, "CtlStruct layout");
static_assert(offsetof(CtlStruct, free) == 40, "CtlStruct layout");
static_assert(offsetof(CtlStruct, realloc) == 48, "CtlStruct layout");
static_assert(offsetof(CtlStruct, move) == 56, "CtlStruct layout");
static_assert(offsetof(CtlStruct, hostWord5) == 64, "CtlStruct layout");
static_assert(offsetof(CtlStruct, seekWithOrigin) == 72, "CtlStruct layout");
static_assert(offsetof(CtlStruct, tell) == 80, "CtlStruct layout");
static_assert(offsetof(CtlStruct, hostWord7) == 88, "CtlStruct layout");
static_assert(offsetof(CtlStruct, seek64) == 96, "CtlStruct layout");
static_assert(offsetof(CtlStruct, read) == 104, "CtlStruct layout");
static_assert(offsetof(CtlStruct, hostWord8) == 112, "CtlStruct layout");
static_assert(offsetof(CtlStruct, encodingMethod) == 116, "CtlStruct layout");
static_assert(offsetof(CtlStruct, blockTreeRoot) == 120, "CtlStruct layout");
static_assert(offsetof(CtlStruct, nodeTreeRoot) == 128, "CtlStruct layout");
static_assert(offsetof(CtlStruct, blockTable) == 136, "CtlStruct layout");
static_assert(offsetof(CtlStruct, nodeTable) == 152, "CtlStruct layout");
static_assert(sizeof(CtlStruct) == 168, "CtlStruct layout");
static_assert(sizeof(DataChunk) == 24, "DataChunk layout");
static_assert(offsetof(DataChunk, needed) == 4, "DataChunk layout");
static_assert(offsetof(DataChunk, written) == 8, "DataChunk layout");
static_assert(offsetof(DataChunk, buffer) == 16, "DataChunk layout");
static_assert(sizeof(ObjectRequest) == 32, "ObjectRequest layout");
static_assert(offsetof(ObjectRequest, word3) == 12, "ObjectRequest layout");
static_assert(offsetof(ObjectRequest, word5) == 20, "ObjectRequest layout");
static_assert(offsetof(ObjectRequest, separator) == 24, "ObjectRequest layout");
static_assert(sizeof(KestroDriverInfo) == 28, "KestroDriverInfo layout");

/* The cd* exports. Every one returns a driver status code. Handles are node
 * ids: the root container is 0x122. */
SUITE_EXPORT uint32_t cdGetInfo(KestroDriverInfo* info);
SUITE_EXPORT uint32_t cdInitCtlStruct(CtlStruct* ctl);
SUITE_EXPORT uint32_t cdReleaseCtlStruct(CtlStruct* ctl);
SUITE_EXPORT uint32_t cdStub(void);
SUITE_EXPORT uint32_t cdCheckFile(CtlStruct* ctl);
SUITE_EXPORT uint32_t cdInit(CtlStruct* ctl);
SUITE_EXPORT uint32_t cdTerminate(CtlStruct* ctl);
SUITE_EXPORT uint32_t cdGetRootContainer(CtlStruct* ctl, uint32_t* root);
SUITE_EXPORT uint32_t cdGetFirstSubContainer(CtlStruct* ctl, uint32_t parent, uint32_t* child);
SUITE_EXPORT uint32_t cdGetNextSubContainer(CtlStruct* ctl, uint32_t current, uint32_t* next);
SUITE_EXPORT uint32_t cdGetFirstMsg(CtlStruct* ctl, uint32_t container, uint32_t* message);
SUITE_EXPORT uint32_t cdGetNextMsg(CtlStruct* ctl, uint32_t current, uint32_t* next);
SUITE_EXPORT uint32_t cdGetObjectData(CtlStruct* ctl, ObjectRequest* request, DataChunk* out);
SUITE_EXPORT uint32_t cdGetObjectDataV1(CtlStruct* ctl, ObjectRequest* request, DataChunk* out);

#ifdef __cplusplus
}
#endif

#endif /* KESTRO_DRIVER_H */
