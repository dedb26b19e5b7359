#pragma once
// The MIME types the desktop knows a media file extension by: a fixed table
// for the extensions the player associates, from Debian's shared-mime-info;
// an extension it does not know gets a type of our own, declared in a MIME
// package of ours.
#include <string>
#include <vector>

namespace platform {

// The types of an extension (".mkv" or "mkv", any letter case), the most
// specific first; one own type "video/x-velor-<ext>" when the table has none.
std::vector<std::string> mime_types_of_extension(const std::string& extension);

// True for the types mime_types_of_extension makes up.
bool is_own_mime_type(const std::string& type);

}  // namespace platform
