/*
 * Turns bytes into hexadecimal text and back, high four bits first in both directions; the decoder
 * checks and converts each digit through the shared lookup.
 */
#include "commons/hex_coding.h"

namespace qel {
namespace utils {

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string hex_encode(const unsigned char* data, unsigned len) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  if (!data) return out;
  out.reserve(size_t(len) * 2);
  for (unsigned i = 0; i < len; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

int hex_decode(const std::string& text, unsigned char* out, unsigned out_len) {
  // Empty text passes both tests and gives 0, with out untouched.
  if (text.size() % 2 != 0 || out_len < text.size() / 2) return -1;
  for (size_t i = 0; i < text.size(); i += 2) {
    int high = hex_digit_value(text[i]);
    int low = hex_digit_value(text[i + 1]);
    // Pairs before the bad one have already been written to out.
    if (high < 0 || low < 0) return -1;
    // "3f" gives 3 << 4 | 15, which is 63.
    out[i / 2] = static_cast<unsigned char>(high << 4 | low);
  }
  return int(text.size() / 2);
}

}  // namespace utils
}  // namespace qel
