#pragma once
// Conversions between the program's text forms: UTF-8 std::string, wide
// std::wstring (UTF-32 here) and UTF-16 std::u16string for wire and storage
// forms. The "ANSI code page" is UTF-8 on this system.
//
// Between std::string and std::wstring every byte string survives the round
// trip: a byte that is not part of valid UTF-8 (a Linux file name need not
// be) becomes the lone surrogate U+DC80..U+DCFF and converts back to that
// byte. The other conversions never convert invalid input halfway: they give
// their failure value instead.
#include <string>

namespace qel {
namespace utils {

// Empty for empty input.
std::wstring utf8_to_wstring(const std::string& text);
// 0, or -1 for empty input (`out` untouched).
int utf8_to_wstring(const std::string& text, std::wstring* out);
// Empty for empty input or a character that is neither a scalar value nor an
// escaped byte.
std::string wstring_to_utf8(const std::wstring& text);
int wstring_to_utf8(const std::wstring& text, std::string* out);

std::wstring ansi_to_wide(const std::string& text);
std::string wide_to_ansi(const std::wstring& text);

// Into caller buffers (`len` < 0: up to the terminator). A terminating 0 is
// stored after the output. utf8_to_wide_buffer gives the characters written,
// 0 on failure; wide_to_utf8_buffer the bytes written, -1 on failure.
int utf8_to_wide_buffer(const char* src, int len, wchar_t* out, int out_len);
int wide_to_utf8_buffer(const wchar_t* src, int len, char* out, int out_len);

// Lenient codec without validation. wide_to_utf8_units: with dst_len 0 the
// bytes needed, else the bytes written (stops before a character that does not
// fit); src_len < 0 takes the source with its terminator. utf8_to_wide_units:
// `dst` must hold src_len + 1 characters; a sequence cut off by the end of the
// input ends the conversion; returns the characters written before the 0.
unsigned wide_to_utf8_units(const wchar_t* src, int src_len, char* dst, int dst_len);
int utf8_to_wide_units(wchar_t* dst, const char* src, int src_len);

// UTF-16 forms; empty for invalid input (lone surrogates, bad UTF-8).
std::u16string utf8_to_utf16(const std::string& text);
std::string utf16_to_utf8(const std::u16string& text);
// The UTF-16 form of a byte string such as a file name, with the escapes of
// the wide form: a byte that is not part of valid UTF-8 is the lone
// surrogate U+DC80..U+DCFF, so every byte string survives the round trip.
// Back to bytes, any other lone surrogate becomes U+FFFD.
std::u16string utf8_to_utf16_escaped(const char* text, size_t size);
std::string utf16_escaped_to_utf8(const char16_t* text, size_t size);
std::u16string wstring_to_utf16(const std::wstring& text);
std::wstring utf16_to_wstring(const std::u16string& text);

}  // namespace utils
}  // namespace qel
