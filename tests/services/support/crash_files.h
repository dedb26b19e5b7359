#pragma once
// Reading what the crash handlers leave behind.
#include <map>
#include <string>
#include <vector>

namespace velor_test {

// Names in a folder (not recursive), sorted; empty when it does not exist.
std::vector<std::string> folder_names(const std::string& folder);
// Entry name -> content of a zip archive; empty when it cannot be opened.
std::map<std::string, std::string> read_zip(const std::string& path);
std::string read_file(const std::string& path);

}  // namespace velor_test
