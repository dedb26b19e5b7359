/*
 * Converts text between wide strings, UTF-16 and UTF-8, one code point at a time. Both decoders
 * take the position by reference and move it on by at least one unit, so the loops that use them
 * have no step of their own and still end. Bad input turns into U+FFFD instead of an error, and
 * null characters pass through like others.
 */
#include "platform/registry/utf16_text.h"

namespace platform {

namespace {

const char32_t replacement = 0xFFFD;

void append_utf16(std::u16string& out, char32_t c) {
  // Surrogate values and numbers past 0x10FFFF have no UTF-16 form; a negative wchar_t, once cast,
  // is caught here too.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = replacement;
  if (c >= 0x10000) {
    // Leaves 20 bits to split: U+1F600 becomes 0xF600, so the units are D800 + 3D = D83D and DC00
    // + 200 = DE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

// Reads one code point at i and moves i past it.
char32_t next_utf16(const std::u16string& text, size_t& i) {
  char32_t unit = text[i++];
  if (unit >= 0xD800 && unit <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 &&
      text[i] <= 0xDFFF) {
    return 0x10000 + ((unit - 0xD800) << 10) + (text[i++] - 0xDC00);
  }
  // Only the lone surrogate is consumed; the unit after it is decoded on its own.
  if (unit >= 0xD800 && unit <= 0xDFFF) return replacement;
  return unit;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Reads one code point at i and moves i past it; never reads past the end.
char32_t next_utf8(const std::string& text, size_t& i) {
  const unsigned char lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  int extra;
  char32_t c;
  // C0 and C1 could only begin overlong forms, and F5 and up only values past 0x10FFFF. They and
  // stray continuation bytes are replaced one at a time.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    c = lead & 0x07;
  } else {
    return replacement;
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size()) return replacement;
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    // The byte that breaks a sequence is not consumed: E2 41 gives U+FFFD, then "A".
    if ((byte & 0xC0) != 0x80) return replacement;
    c = (c << 6) | (byte & 0x3F);
    ++i;
  }
  // Indexed by the number of continuation bytes. E0 80 80 decodes to 0, below 0x800, so the whole
  // overlong form becomes one U+FFFD.
  const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
  if (c < smallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return replacement;
  return c;
}

}  // namespace

std::u16string utf32_to_utf16(const std::wstring& text) {
  std::u16string out;
  out.reserve(text.size());
  for (wchar_t c : text) append_utf16(out, static_cast<char32_t>(c));
  return out;
}

std::wstring utf16_to_utf32(const std::u16string& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size();) out.push_back(static_cast<wchar_t>(next_utf16(text, i)));
  return out;
}

std::string utf16_to_utf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) append_utf8(out, next_utf16(text, i));
  return out;
}

std::u16string utf8_to_utf16(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) append_utf16(out, next_utf8(text, i));
  return out;
}

}  // namespace platform
