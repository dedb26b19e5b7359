#pragma once
// Hexadecimal text of bytes.
#include <string>

namespace qel {
namespace utils {

// Two uppercase digits per byte; empty for null data.
std::string hex_encode(const unsigned char* data, unsigned len);
// Digits in either case. The byte count, or -1 for an odd length, a too small
// `out` or a pair that is not two digits.
int hex_decode(const std::string& text, unsigned char* out, unsigned out_len);
// Value of one hexadecimal digit in either case, -1 for any other character.
int hex_digit_value(char c);

}  // namespace utils
}  // namespace qel
