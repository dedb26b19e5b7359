#pragma once
// Shared libraries loaded at run time (stand for LoadLibraryW, FreeLibrary,
// GetProcAddress).
#include <string>

namespace platform {

using library_handle = void*;

// Null when the library cannot be loaded.
library_handle load_library(const std::string& path);
bool free_library(library_handle library);
void* get_proc_address(library_handle library, const char* name);

}  // namespace platform
