#pragma once
// The file behind one registry root: read under a shared flock, changed under
// an exclusive one and replaced atomically (temporary file, fsync, rename).
#include <json/value.h>

#include <functional>
#include <string>

namespace platform {
namespace registry_file {

// Path of the root's file; empty for a value that is not a root.
std::string path_of_root(uint64_t root);

// The root's tree: an empty object when the file is missing or cannot be parsed.
Json::Value read(uint64_t root);

// Re-reads the tree under the exclusive lock and calls change with it; when
// change sets its flag, the tree is written back before the lock is released.
// Returns change's result, or the failure of writing (5 denied, 112 full).
long update(uint64_t root, const std::function<long(Json::Value& tree, bool& modified)>& change);

// The thread's batch (reg_batch): while the depth is above 0, update changes
// a copy kept per root and read returns it; the end of the outermost batch
// writes each changed copy's differences into the current file.
void begin_batch();
// The first failure of writing the changed roots, else 0.
long end_batch();

}  // namespace registry_file
}  // namespace platform
