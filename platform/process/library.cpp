/*
 * Thin wrappers over dlopen, dlclose and dlsym that answer an empty path or a null argument
 * themselves, without calling the loader.
 */
#include "platform/process/library.h"

#include <dlfcn.h>

namespace platform {

library_handle load_library(const std::string& path) {
  return path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

bool free_library(library_handle library) { return library && dlclose(library) == 0; }

void* get_proc_address(library_handle library, const char* name) {
  return library && name ? dlsym(library, name) : nullptr;
}

}  // namespace platform
