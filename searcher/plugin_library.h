// Loads the detection plug-in for one Identifier. The library is looked up
// afresh for every examined file, yet loading it again is cheap: the process
// keeps one reference of its own to the library it loaded last, so releasing
// an Identifier's reference does not unmap it and the next load only counts
// a reference. Before each load the path is checked against the file the kept
// reference came from (device, inode, size, modification and status-change
// times); a library that was removed, replaced or changed is let go, so the
// load sees whatever the path names now, exactly as a first load would.
#pragma once

#include <string>

#include "platform/directory_handle.h"
#include "platform/dynamic_library.h"

namespace searcher {

// Loads the library at `path` into *out (see platform::DynamicLibrary::Load).
bool LoadPluginLibrary(const std::string& path, platform::DynamicLibrary* out);

// While set (index mode sets it to the root it walks), a library that lies
// inside that directory is never loaded: not when the library's own
// directory lies there, nor when the lookup starts there (the current
// directory). Evidence must not be able to plant code the walk runs.
// Setting or clearing it lets the kept library go, so the next load checks.
void SetPluginExcludedTree(const platform::NodeId& root);
void ClearPluginExcludedTree();

// How many loads in this process could not reuse the kept library (the
// first one, and every one after the library was removed, replaced or
// changed); loads that found the kept library current are not counted.
int PluginLibraryFreshLoadCount();

}  // namespace searcher
