// The driver's C++ API: what each cd* export does, with suite::Status
// results. exports.cc checks the arguments, calls these and turns their
// Status into the driver status codes.
#pragma once

#include <cstdint>

#include "kestro_driver.h"
#include "status.h"

namespace kestro {

// Clears every driver-owned field of the control structure.
void ClearDriverFields(CtlStruct* ctl);

// Recognition: success when the file is a store of this format. Stateless.
Status CheckFile(const CtlStruct* ctl);

// Reads the header, then the block and node trees into the tables. A header
// that cannot be read is the result; a failed tree walk is not (loading goes
// on and succeeds) but is given in *treeFailure.
Status LoadStore(CtlStruct* ctl, Status* treeFailure);

// The root container, or kEmpty when no nodes were loaded.
Status RootContainer(const CtlStruct* ctl, uint32_t* root);

enum class ChildKind { kFolder, kMessage };

// The first child of `parent` of that kind, then the next after `current`;
// kEndOfData when there is none, kInvalidArgument for an unknown handle.
Status FirstChild(const CtlStruct* ctl, uint32_t parent, ChildKind kind, uint32_t* child);
Status NextChild(const CtlStruct* ctl, uint32_t current, ChildKind kind, uint32_t* next);

enum class Handle {
  kNodeId,      // word 1 is a node id; results go back in the caller's words
  kTableIndex,  // word 1 is a node table index; no node-table codes
};

// Answers one request. When registering an embedded message could not grow
// the node table, *tableGrowthFailure says so (whatever the request gives).
Status ObjectData(CtlStruct* ctl, ObjectRequest* request, DataChunk* out, Handle handle, Status* tableGrowthFailure);

}  // namespace kestro
