/*
 * Fetches string values from the registry store and turns their 16-bit units into UTF-8. The
 * overload taking a path opens that key, hands it to the overload taking an open key, and closes
 * it again whether or not the value was found. The inner one asks for type and length first, then
 * for the bytes; *out is written only on success.
 */
#include "platform/registry/registry_text.h"

#include <vector>

namespace platform {

namespace {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string utf8_of_utf16le(const std::vector<uint8_t>& bytes) {
  std::string out;
  // An odd last byte is left out: 5 bytes give two units, at 0 and 2.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t unit = bytes[i] | (bytes[i + 1] << 8);
    if (unit == 0) break;
    // A pair needs four bytes from i on: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
      const char32_t low = bytes[i + 2] | (bytes[i + 3] << 8);
      if (low >= 0xDC00 && low < 0xE000) {
        append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    append_utf8(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
  }
  return out;
}

}  // namespace

bool reg_query_text(reg_key key, const std::string& name, std::string* out) {
  uint32_t type = 0, size = 0;
  if (reg_query_value(key, name, &type, nullptr, &size) != reg_success || type != reg_sz) return false;
  std::vector<uint8_t> bytes(size);
  // A value that grew since the first call fails here with 234. An empty one skips the call and
  // yields an empty string.
  if (size && reg_query_value(key, name, &type, bytes.data(), &size) != reg_success) return false;
  bytes.resize(size);
  *out = utf8_of_utf16le(bytes);
  return true;
}

bool reg_query_text(reg_key parent, const std::string& path, const std::string& name, std::string* out) {
  reg_key key = 0;
  if (reg_open_key(parent, path, reg_key_read, &key) != reg_success) return false;
  const bool found = reg_query_text(key, name, out);
  reg_close_key(key);
  return found;
}

}  // namespace platform
