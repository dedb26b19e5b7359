/*
 * Escapes and unescapes byte by byte in a single pass, so decoded text is not looked at again:
 * "%2541" becomes "%41", not "A".
 */
#include "commons/percent_coding.h"

#include "commons/hex_coding.h"

namespace qel {
namespace utils {

std::string url_encode(const std::string& text, const bool& keep_dot) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // A UTF-8 character of several bytes fails these ranges and gets one escape per byte.
    bool keep = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                c == '_' || c == '-' || (c == '.' && keep_dot);
    if (keep) {
      out += char(c);
    } else {
      out += '%';
      out += hex_encode(&c, 1);
    }
  }
  return out;
}

std::string url_decode(const std::string& text, bool plus_to_space) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+' && plus_to_space) {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
               hex_digit_value(text[i + 2]) >= 0) {
      // For "%41" this is 4 << 4 | 1 = 65, 'A'.
      out += char(hex_digit_value(text[i + 1]) << 4 | hex_digit_value(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace utils
}  // namespace qel
