#pragma once
// Path text helpers and the program's well-known folders. Paths are UTF-8; the
// separator is '/', and splitting accepts '\' as well.
#include <string>

namespace qel {
namespace utils {

// a + '/' + b ('/' left out when a already ends with one; empty a gives "/b").
std::string path_join(const std::string& a, const std::string& b);
std::wstring path_join_w(const std::wstring& a, const std::wstring& b);
// Splits after the last separator: `dir` keeps it. False (outputs untouched)
// when there is none.
bool split_path(const std::string& path, std::string& dir, std::string& name);
bool split_path_w(const std::wstring& path, std::wstring& dir, std::wstring& name);
std::string dir_part(const std::string& path);
// The whole path when it has no separator.
std::string name_part(const std::string& path);
// Text after the last '.' of the file name; empty without one.
std::string extension_part(const std::string& path);
// Up to and including the last character of `s` found in `chars`, or with
// `after` the text behind it; empty when none occurs.
std::string split_last_of(const std::string& s, const std::string& chars, bool after);

std::string get_module_path();
std::string get_module_path(void* module);
// The executable's folder with its trailing '/'.
std::string get_module_dir();
std::string get_module_name();
// With a trailing '/'.
std::string get_temp_dir();
std::string get_system_dir();
// Absolute paths are on the system's one root.
bool is_on_system_drive(const std::string& path);

// kind 1: the per-user data folder, else the shared one; the executable's
// folder stands in when the folder is unknown. Joined with "velor" and, with
// `create`, created with all its parents.
std::string get_app_data_dir(int kind, bool create);
std::string get_program_files_dir(bool create);

}  // namespace utils
}  // namespace qel
