#pragma once
// UTF-16 forms of text for the places where 16-bit units or byte counts of
// them matter (registry values, wire records). Wide text is UTF-32.
#include <string>

namespace platform {

std::u16string utf32_to_utf16(const std::wstring& text);
// Unpaired surrogates become U+FFFD.
std::wstring utf16_to_utf32(const std::u16string& text);

std::string utf16_to_utf8(const std::u16string& text);
// Malformed bytes become U+FFFD.
std::u16string utf8_to_utf16(const std::string& text);

}  // namespace platform
