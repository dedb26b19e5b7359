/*
 * Joins and splits path text and builds the program's folders from what the platform layer
 * reports. Narrow and wide versions share the templates join() and split(), so both follow the
 * same rules. The data and program folder functions meet in folder_or_module_dir(), which picks a
 * base, appends a name and creates the result on request.
 */
#include "commons/paths.h"

#include "commons/folders.h"
#include "platform/folders/folders.h"

namespace qel {
namespace utils {

namespace {

// Only the end of a is examined: a leading '/' in b stays, so "x/" and "/y" give "x//y".
template <class String>
String join(const String& a, const String& b) {
  String out = a;
  if (out.empty() || out.back() != '/') out += '/';
  return out + b;
}

template <class String>
bool split(const String& path, String& dir, String& name) {
  // The test comes before the decrement, so index 0 is still visited and the unsigned counter
  // never indexes after wrapping.
  for (size_t i = path.size(); i-- > 0;) {
    if (path[i] == '/' || path[i] == '\\') {
      // dir is written before path is read again for name, so dir must not be the same string as
      // path. "/a/b.txt" gives "/a/" and "b.txt".
      dir = path.substr(0, i + 1);
      name = path.substr(i + 1);
      return true;
    }
  }
  return false;
}

}  // namespace

std::string path_join(const std::string& a, const std::string& b) { return join(a, b); }
std::wstring path_join_w(const std::wstring& a, const std::wstring& b) { return join(a, b); }
bool split_path(const std::string& path, std::string& dir, std::string& name) { return split(path, dir, name); }
bool split_path_w(const std::wstring& path, std::wstring& dir, std::wstring& name) {
  return split(path, dir, name);
}

std::string dir_part(const std::string& path) {
  std::string dir, name;
  return split_path(path, dir, name) ? dir : std::string();
}

std::string name_part(const std::string& path) {
  std::string dir, name;
  return split_path(path, dir, name) ? name : path;
}

std::string extension_part(const std::string& path) {
  // Cutting off the folder first keeps its dots out: "a.b/c" has no extension, "x.tar.gz" has
  // "gz".
  std::string name = name_part(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string split_last_of(const std::string& s, const std::string& chars, bool after) {
  size_t at = s.find_last_of(chars);
  // Without this, npos + 1 would wrap to 0 and return all of s when after is set.
  if (at == std::string::npos) return std::string();
  return after ? s.substr(at + 1) : s.substr(0, at + 1);
}

std::string get_module_path() { return platform::module_file_name(); }
std::string get_module_path(void* module) { return platform::module_file_name(module); }
std::string get_module_dir() { return dir_part(get_module_path()); }
std::string get_module_name() { return name_part(get_module_path()); }

std::string get_temp_dir() {
  std::string dir = platform::special_folder(platform::special_folder_kind::temp);
  // An unknown folder stays empty; adding '/' would turn it into the root.
  return dir.empty() || dir.back() == '/' ? dir : dir + '/';
}

std::string get_system_dir() { return platform::special_folder(platform::special_folder_kind::system); }

bool is_on_system_drive(const std::string& path) { return !path.empty() && path[0] == '/'; }

namespace {
std::string folder_or_module_dir(platform::special_folder_kind kind, const char* own_name, bool create) {
  std::string base = platform::special_folder(kind);
  if (base.empty()) base = get_module_dir();
  std::string dir = path_join(base, own_name);
  if (create) create_directories(dir);
  return dir;
}
}  // namespace

std::string get_app_data_dir(int kind, bool create) {
  return folder_or_module_dir(kind == 1 ? platform::special_folder_kind::user_data
                                        : platform::special_folder_kind::common_data,
                              "velor", create);
}

std::string get_program_files_dir(bool create) {
  return folder_or_module_dir(platform::special_folder_kind::program_files, "Velor Files", create);
}

}  // namespace utils
}  // namespace qel
