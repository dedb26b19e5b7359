#pragma once
// Base64 (RFC 4648, standard alphabet, '=' padding).
#include <string>
#include <vector>

namespace qel {
namespace utils {

std::string base64_encode(const unsigned char* data, unsigned len);
// Lenient: stops at the end, the first '=' or the first character outside the
// alphabet; a final group of 2 or 3 characters gives 1 or 2 bytes.
std::string base64_decode(const std::string& text);
// Same encoding; with line_breaks, "\r\n" after every 26 groups (104 characters).
std::string base64_encode_lines(const std::vector<unsigned char>& data, bool line_breaks);
// Skips characters outside the alphabet; empty when the text ends in a partial
// group without padding or leaves a single character over.
std::string base64_decode_strict(const std::string& text);

}  // namespace utils
}  // namespace qel
