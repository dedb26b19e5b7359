#pragma once
// The byte classes of HTTP messages as the parsers and writers use them:
// ASCII only, so bytes 0x80 and above are neither printable nor control.
namespace zorvi {
namespace http_chars {

inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_printable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }
inline bool is_control(unsigned char c) { return c <= 0x1F || c == 0x7F; }
constexpr int not_hex = -1;
// The value of a hexadecimal digit, not_hex for any other byte.
inline int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return not_hex;
}

}  // namespace http_chars
}  // namespace zorvi
