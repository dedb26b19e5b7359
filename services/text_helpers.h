#pragma once
// Small text helpers of the application services: quotes, GBK-aware lower
// case, the ANSI conversion and a URL split.
#include <string>

// A copy without one leading '"' and then without one trailing '"'.
std::string strip_quotes(const std::string& text);

// A lead and a trail byte of the GBK double-byte code: the first in
// 0x80..0xFE, the second in 0x40..0xFE.
bool is_double_byte_pair(unsigned char first, unsigned char second);

// Lower case of 'A'..'Z' only; a unit pair whose low bytes form a GBK
// double-byte pair is copied unchanged.
std::wstring to_lower_double_byte_aware(const std::wstring& text);

// The ANSI code page is UTF-8 here; the text counts up to its first null.
// Text that is not UTF-8 gives an empty result.
std::wstring ansi_to_wide(const std::string& text);

// Splits "[http://]host[:port][/path]" (the scheme in any letter case): port
// 80 unless a ':' gives one, path "/" unless the URL has a '/'. Always true.
bool split_url_host_port(const std::wstring& url, std::wstring& host, int& port,
                         std::wstring& path);
