/*
 * Builds folder and executable paths from environment variables, the password database and the
 * dynamic loader. special_folder picks a rule for each kind: an XDG variable with a default under
 * the home folder, a search through a list, the temporary folder, or a fixed path. The results are
 * strings, and an empty one means that nothing suitable was found. Nothing is cached, so a later
 * call sees a changed environment. The two module_file_name functions ask the system instead, and
 * the one taking a handle falls back to the executable's path.
 */
#include "platform/folders/folders.h"

#include <dlfcn.h>
#include <link.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

// An unset variable and one set to nothing both come back empty, so callers have a single case to
// test.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// Stops at one character, so "/" stays "/" while "/srv/data//" becomes "/srv/data".
std::string without_trailing_slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string home_folder() {
  std::string home = env("HOME");
  if (!home.empty()) return home;
  std::vector<char> scratch(16384);
  passwd entry{};
  // The strings in entry point into scratch, so the result has to be copied into a std::string
  // before scratch goes away. A user without an entry gives a return of 0 with found still null,
  // hence both tests.
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, scratch.data(), scratch.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return std::string();
}

// $variable when absolute (relative values are invalid by the XDG rules and
// are ignored), else the home folder joined with fallback.
std::string xdg_folder(const char* variable, const char* fallback) {
  std::string folder = env(variable);
  if (!folder.empty() && folder[0] == '/') return without_trailing_slash(folder);
  std::string home = home_folder();
  return home.empty() ? std::string() : without_trailing_slash(home) + fallback;
}

// Tests the entries from left to right and returns the first absolute one that this process may
// write to, or an empty string when there is none.
std::string common_data_folder() {
  std::string dirs = env("XDG_DATA_DIRS");
  if (dirs.empty()) dirs = "/usr/local/share/:/usr/share/";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string entry = dirs.substr(start, end - start);
    if (!entry.empty() && entry[0] == '/' && access(entry.c_str(), W_OK) == 0)
      return without_trailing_slash(entry);
    // With "/a:/b" (size 5) start goes 0, 3, 6 and the loop ends; the step past the separator is
    // what guarantees progress.
    start = end + 1;
  }
  return std::string();
}

}  // namespace

std::string special_folder(special_folder_kind kind) {
  switch (kind) {
    case special_folder_kind::user_data:
      return xdg_folder("XDG_DATA_HOME", "/.local/share");
    case special_folder_kind::user_config:
      return xdg_folder("XDG_CONFIG_HOME", "/.config");
    case special_folder_kind::common_data:
      return common_data_folder();
    case special_folder_kind::program_files:
      return "/opt";
    case special_folder_kind::temp: {
      std::string tmp = env("TMPDIR");
      return without_trailing_slash(tmp.empty() ? std::string(P_tmpdir) : tmp);
    }
    case special_folder_kind::system:
      return "/usr/lib";
  }
  return std::string();
}

std::string module_file_name() {
  std::vector<char> scratch(4096);
  for (;;) {
    // readlink adds no terminator and cuts a long path without an error. A result that fills the
    // buffer may therefore be cut short, so the loop doubles the buffer and reads again until
    // there is room to spare.
    ssize_t n = readlink("/proc/self/exe", scratch.data(), scratch.size());
    if (n < 0) return std::string();
    if (size_t(n) < scratch.size()) return std::string(scratch.data(), size_t(n));
    scratch.resize(scratch.size() * 2);
  }
}

std::string module_file_name(void* module) {
  if (!module) return module_file_name();
  link_map* map = nullptr;
  if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !*map->l_name)
    return module_file_name();  // the main program's entry has an empty name
  return map->l_name;
}

}  // namespace platform
