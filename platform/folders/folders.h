#pragma once
// Special folders and the executable's own path (stand for the shell's special
// folder lookups, GetTempPathW, GetSystemDirectoryW and GetModuleFileNameW).
// Paths are UTF-8 (file-system bytes), without a trailing '/'.
#include <string>

namespace platform {

enum class special_folder_kind {
  user_data,      // CSIDL_APPDATA: $XDG_DATA_HOME, default ~/.local/share
  user_config,    // $XDG_CONFIG_HOME, default ~/.config (autostart entries, mimeapps.list)
  common_data,    // CSIDL_COMMON_APPDATA: the first writable $XDG_DATA_DIRS entry
  program_files,  // CSIDL_PROGRAM_FILES: /opt
  temp,           // GetTempPathW: $TMPDIR, else P_tmpdir
  system,         // GetSystemDirectoryW: /usr/lib
};

// Empty when the folder cannot be determined (no home, no writable entry).
std::string special_folder(special_folder_kind kind);

// Full path of the running executable; empty on failure.
std::string module_file_name();
// Full path of the shared object behind a dlopen handle (null: the executable).
std::string module_file_name(void* module);

}  // namespace platform
