#pragma once
// Percent escapes for URLs and form bodies.
#include <string>

namespace qel {
namespace utils {

// Keeps letters, digits, '_' and '-' (and '.' with keep_dot); every other byte
// becomes '%' and two uppercase hexadecimal digits.
std::string url_encode(const std::string& text, const bool& keep_dot);
// "%XY" becomes the byte XY; a '%' not followed by two hexadecimal digits is
// copied unchanged. '+' becomes a blank with plus_to_space.
std::string url_decode(const std::string& text, bool plus_to_space);

}  // namespace utils
}  // namespace qel
