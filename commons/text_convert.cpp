/*
 * Converts between UTF-8, wide and UTF-16 text one code point at a time: the decoders hand each
 * character to a callback, which usually appends it in the target form. Strict conversions give up
 * at the first invalid input and drop what they had built. Escaping ones carry a stray byte
 * through as a lone surrogate and restore it on the way back. The lenient pair at
 * wide_to_utf8_units and utf8_to_wide_units skips validation, and the second of them does its own
 * decoding.
 */
#include "commons/text_convert.h"

#include <cstring>
#include <cwchar>

namespace qel {
namespace utils {

namespace {

bool is_scalar(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

// The UTF-8 character at s[i..len): its code point and length, or 0 when
// the bytes there are not a valid sequence (overlong forms, surrogates and
// values past U+10FFFF are not).
size_t next_utf8(const unsigned char* s, size_t i, size_t len, char32_t& out) {
  const unsigned char lead = s[i];
  if (lead < 0x80) {
    out = lead;
    return 1;
  }
  size_t extra;
  char32_t c;
  char32_t minimum;
  // Leads 0xC0 and 0xC1 could only start overlong forms, and 0xF5 and up only values past
  // U+10FFFF, so they fall through to the 0 below.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, c = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, c = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, c = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  // len - i counts the lead byte too, so a three-byte character (extra 2) needs at least 3 bytes
  // left.
  if (len - i <= extra) return 0;
  for (size_t k = 1; k <= extra; ++k) {
    const unsigned char next = s[i + k];
    if ((next & 0xC0) != 0x80) return 0;
    // Each following byte adds six bits: E4 BD A0 goes from 0x4 to 0x13D to 0x4F60.
    c = (c << 6) | (next & 0x3F);
  }
  // The lead alone does not rule out every overlong form: E0 80 80 gets this far with c = 0, below
  // its minimum of 0x800.
  if (c < minimum || !is_scalar(c)) return 0;
  out = c;
  return extra + 1;
}

// Linux file names are bytes, not always UTF-8. With `escape_bytes` a byte
// that starts no valid sequence becomes the lone surrogate U+DC80..U+DCFF,
// which no valid text holds, and converts back to the same byte: every name
// survives the trip through the wide form.
constexpr char32_t escaped_byte_base = 0xDC00;

bool is_escaped_byte(char32_t c) { return c >= escaped_byte_base + 0x80 && c <= escaped_byte_base + 0xFF; }

// Calls put(code_point) per character; false on invalid input unless its
// bytes are escaped.
template <class Put>
bool decode_utf8(const char* text, size_t len, Put put, bool escape_bytes = false) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < len;) {
    char32_t c;
    size_t n = next_utf8(s, i, len, c);
    if (n == 0) {
      if (!escape_bytes) return false;
      // Only bytes from 0x80 up get here, so 0xFF becomes U+DCFF. Just one byte is consumed, and
      // the next is tried as a fresh start.
      c = escaped_byte_base + s[i];
      n = 1;
    }
    put(c);
    i += n;
  }
  return true;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

void append_utf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    // U+1F600 leaves 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give the pair D83D
    // DE00.
    c -= 0x10000;
    out += char16_t(0xD800 + (c >> 10));
    out += char16_t(0xDC00 + (c & 0x3FF));
  } else {
    out += char16_t(c);
  }
}

bool encode_utf8(const wchar_t* text, size_t len, std::string& out, bool escaped_bytes = false) {
  out.reserve(len * 4);
  for (size_t i = 0; i < len; ++i) {
    char32_t c = static_cast<char32_t>(text[i]);
    // This test must come before is_scalar, which refuses every surrogate, escaped bytes included.
    if (escaped_bytes && is_escaped_byte(c)) {
      out += static_cast<char>(c - escaped_byte_base);
      continue;
    }
    if (!is_scalar(c)) return false;
    append_utf8(out, c);
  }
  return true;
}

}  // namespace

std::wstring utf8_to_wstring(const std::string& text) {
  std::wstring out;
  if (utf8_to_wstring(text, &out) != 0) return std::wstring();
  return out;
}

int utf8_to_wstring(const std::string& text, std::wstring* out) {
  if (text.empty()) return -1;
  std::wstring result;
  result.reserve(text.size());
  // The result can be ignored: with escaping on, decoding has no failing path.
  decode_utf8(text.data(), text.size(), [&](char32_t c) { result += wchar_t(c); }, true);
  *out = std::move(result);
  return 0;
}

std::string wstring_to_utf8(const std::wstring& text) {
  std::string out;
  if (wstring_to_utf8(text, &out) != 0) return std::string();
  return out;
}

int wstring_to_utf8(const std::wstring& text, std::string* out) {
  if (text.empty()) return -1;
  std::string result;
  // Building in result first leaves *out unchanged when a character is refused partway.
  if (!encode_utf8(text.data(), text.size(), result, true)) return -1;
  *out = std::move(result);
  return 0;
}

std::wstring ansi_to_wide(const std::string& text) { return utf8_to_wstring(text); }
std::string wide_to_ansi(const std::wstring& text) { return wstring_to_utf8(text); }

int utf8_to_wide_buffer(const char* src, int len, wchar_t* out, int out_len) {
  if (!src || !out || out_len <= 0) return 0;
  // Stored early so that the failures below leave an empty string in the buffer.
  out[0] = 0;
  size_t n = len < 0 ? std::strlen(src) : size_t(len);
  std::wstring wide;
  // Escaping is off here, so a stray byte that utf8_to_wstring accepts makes this call fail.
  if (n == 0 || !decode_utf8(src, n, [&](char32_t c) { wide += wchar_t(c); })) return 0;
  if (wide.size() + 1 > size_t(out_len)) return 0;
  std::wmemcpy(out, wide.data(), wide.size());
  out[wide.size()] = 0;
  return int(wide.size());
}

int wide_to_utf8_buffer(const wchar_t* src, int len, char* out, int out_len) {
  if (!src || !out || out_len <= 0) return -1;
  out[0] = 0;
  size_t n = len < 0 ? std::wcslen(src) : size_t(len);
  std::string utf8;
  if (!encode_utf8(src, n, utf8)) return -1;
  // The extra one is the terminator: 5 bytes of text need out_len 6. Text that does not fit is
  // refused whole, never cut.
  if (utf8.size() + 1 > size_t(out_len)) return -1;
  std::memcpy(out, utf8.data(), utf8.size());
  out[utf8.size()] = 0;
  return int(utf8.size());
}

unsigned wide_to_utf8_units(const wchar_t* src, int src_len, char* dst, int dst_len) {
  if (!src || (!dst && dst_len > 0) || static_cast<const void*>(dst) == static_cast<const void*>(src) ||
      dst_len < 0)
    return 0;
  // A negative src_len includes the terminator, so it is converted and counted like any other
  // character.
  size_t n = src_len < 0 ? std::wcslen(src) + 1 : size_t(src_len);
  unsigned written = 0;
  std::string one;
  for (size_t i = 0; i < n; ++i) {
    char32_t c = static_cast<char32_t>(src[i]);
    // Keeps values within the four-byte form; surrogates are not replaced and come out as three
    // bytes.
    if (c > 0x10FFFF) c = 0xFFFD;
    one.clear();
    append_utf8(one, c);
    if (dst_len == 0) {
      written += unsigned(one.size());
      continue;
    }
    // Stops on a character boundary, so dst never ends in part of a sequence. No terminator is
    // added here.
    if (written + one.size() > unsigned(dst_len)) break;
    std::memcpy(dst + written, one.data(), one.size());
    written += unsigned(one.size());
  }
  return written;
}

int utf8_to_wide_units(wchar_t* dst, const char* src, int src_len) {
  if (!dst) return 0;
  int count = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  int i = 0;
  while (src && i < src_len) {
    unsigned char lead = s[i];
    // The length comes from the lead alone; anything from 0x80 to 0xDF counts as the start of a
    // two-byte sequence.
    int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead > 0xDF ? 2 : 1;
    if (i + extra >= src_len) break;  // cut off: never read past the input
    char32_t c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
    for (int k = 1; k <= extra; ++k) c = (c << 6) | (s[i + k] & 0x3F);
    // Each character written uses up at least one input byte, which is why src_len + 1 places are
    // enough.
    dst[count++] = wchar_t(c);
    i += extra + 1;
  }
  dst[count] = 0;
  return count;
}

std::u16string utf8_to_utf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  bool ok = decode_utf8(text.data(), text.size(), [&](char32_t c) { append_utf16(out, c); });
  return ok ? out : std::u16string();
}

namespace {
template <class Put>
bool decode_utf16(const std::u16string& text, Put put) {
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      // The reverse of append_utf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    put(c);
  }
  return true;
}
}  // namespace

std::string utf16_to_utf8(const std::u16string& text) {
  std::string out;
  return decode_utf16(text, [&](char32_t c) { append_utf8(out, c); }) ? out : std::string();
}

std::u16string utf8_to_utf16_escaped(const char* text, size_t size) {
  std::u16string out;
  out.reserve(size);
  decode_utf8(text, size, [&](char32_t c) { append_utf16(out, c); }, true);
  return out;
}

std::string utf16_escaped_to_utf8(const char16_t* text, size_t size) {
  std::string out;
  // Three bytes per unit is the most needed, since a pair makes four bytes from two units.
  out.reserve(size * 3);
  for (size_t i = 0; i < size; ++i) {
    char32_t c = text[i];
    // Pairs must be tested before escapes: U+1F480 is D83D DC80, and its second unit alone would
    // look like an escaped byte.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < size && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (is_escaped_byte(c)) {
      out += static_cast<char>(c - escaped_byte_base);
      continue;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    append_utf8(out, c);
  }
  return out;
}

std::u16string wstring_to_utf16(const std::wstring& text) {
  std::u16string out;
  for (wchar_t w : text) {
    char32_t c = static_cast<char32_t>(w);
    // Escaped bytes are refused too, so a wide file name holding one gives an empty result.
    if (!is_scalar(c)) return std::u16string();
    append_utf16(out, c);
  }
  return out;
}

std::wstring utf16_to_wstring(const std::u16string& text) {
  std::wstring out;
  return decode_utf16(text, [&](char32_t c) { out += wchar_t(c); }) ? out : std::wstring();
}

}  // namespace utils
}  // namespace qel
