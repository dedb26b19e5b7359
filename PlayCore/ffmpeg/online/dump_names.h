#pragma once
// Segment dump files are named after file ids from the services' replies.
#include <string>

namespace zorvi {

// Whether a reply's text can name a file inside the dump folder: no folder
// part, not "." or "..", not empty.
inline bool is_plain_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

}  // namespace zorvi
