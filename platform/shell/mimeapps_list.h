#pragma once
// Edits the [Default Applications] group of a mimeapps.list text: the
// desktop's per-user choice of the program that opens each MIME type.
#include <map>
#include <set>
#include <string>

namespace platform {

// Returns `text` with every desktop id of `ours` taken out of the group's
// lists (a line left empty is dropped) and each type of `wanted` opened by
// its id (put first in its list, the line or the group added when missing).
// Lines that name none of ours, and every other group, stay byte for byte.
std::string edit_default_applications(const std::string& text, const std::set<std::string>& ours,
                                      const std::map<std::string, std::string>& wanted);

}  // namespace platform
