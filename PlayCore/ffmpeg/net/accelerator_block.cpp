/*
 * Converts the block's compound fields to and from C++ values: quads of u16, '|' lists, UTF-16 and
 * byte texts. The text readers stop at a terminator or at the given width, so a field without one
 * still gives a bounded text. The text writers cut to the width and leave bytes past the
 * terminator as they were.
 */
#include "PlayCore/ffmpeg/net/accelerator_block.h"

#include "commons/text_convert.h"

#include <algorithm>

namespace zorvi {
namespace accelerator_block {

void get_quad(const uint8_t* block, size_t offset, uint16_t out[4]) {
  for (size_t i = 0; i < 4; ++i) out[i] = get<uint16_t>(block, offset + 2 * i);
}

void put_quad(uint8_t* block, size_t offset, const uint16_t in[4]) {
  for (size_t i = 0; i < 4; ++i) put<uint16_t>(block, offset + 2 * i, in[i]);
}

std::string get_list(const uint8_t* block, size_t offset, size_t bytes) {
  std::string text;
  for (size_t i = 0; i < bytes; ++i) {
    const char c = static_cast<char>(block[offset + i]);
    if (c != '\0') {
      text.push_back(c);
      continue;
    }
    // One NUL between items becomes '|'; a second in a row, or one in the last byte, ends the
    // list: a NUL b NUL NUL reads as "a|b".
    if (i + 1 >= bytes || block[offset + i + 1] == '\0') break;
    text.push_back('|');
  }
  return text;
}

void put_list(uint8_t* block, size_t offset, size_t bytes, const std::string& text) {
  // bytes must be at least 2, or the unsigned subtraction wraps.
  const size_t n = std::min(text.size(), bytes - 2);
  for (size_t i = 0; i < n; ++i) block[offset + i] = text[i] == '|' ? 0 : static_cast<uint8_t>(text[i]);
  block[offset + n] = 0;
  block[offset + n + 1] = 0;
}

std::string get_utf16(const uint8_t* block, size_t offset, size_t bytes) {
  std::u16string units;
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    const char16_t unit = get<char16_t>(block, offset + i);
    if (unit == 0) break;
    units.push_back(unit);
  }
  return qel::utils::utf16_to_utf8(units);
}

void put_utf16(uint8_t* block, size_t offset, size_t bytes, const std::u16string& text) {
  // A 520-byte field takes 259 units and the terminator.
  const size_t n = std::min(text.size(), bytes / 2 - 1);
  std::memcpy(block + offset, text.data(), 2 * n);
  put<char16_t>(block, offset + 2 * n, 0);
}

std::string get_text(const uint8_t* block, size_t offset, size_t bytes) {
  const char* from = reinterpret_cast<const char*>(block + offset);
  return std::string(from, strnlen(from, bytes));
}

}  // namespace accelerator_block
}  // namespace zorvi
