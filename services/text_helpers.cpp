/*
 * Cleans up text and takes URLs apart without keeping any state. Each function works on its own
 * copy or builds a new string, so arguments stay unchanged apart from the output references of the
 * URL split. That split uses to_int for the port, which limits the digits to the range of int.
 */
#include "services/text_helpers.h"

#include "commons/text_convert.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <cwctype>

std::string strip_quotes(const std::string& text) {
  std::string out = text;
  if (!out.empty() && out.front() == '"') out.erase(0, 1);
  // Tested again because the erase may have emptied the text: a lone '"' is already gone here, and
  // back() needs a character. ""a"" becomes "a" with one pair left.
  if (!out.empty() && out.back() == '"') out.pop_back();
  return out;
}

bool is_double_byte_pair(unsigned char first, unsigned char second) {
  return first >= 0x80 && first <= 0xFE && second >= 0x40 && second <= 0xFE;
}

std::wstring to_lower_double_byte_aware(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    // A GBK trail byte may lie in 'A'..'Z': the units 0xC4 0x41 stay as they are, where lowering
    // 0x41 would make another character. The ++i below consumes the trail, so it can't count as
    // the next lead.
    if (i + 1 < text.size() &&
        is_double_byte_pair(static_cast<unsigned char>(c & 0xFF),
                            static_cast<unsigned char>(text[i + 1] & 0xFF))) {
      out += c;
      out += text[++i];
      continue;
    }
    out += (c >= L'A' && c <= L'Z') ? wchar_t(c + (L'a' - L'A')) : c;
  }
  return out;
}

std::wstring ansi_to_wide(const std::string& text) {
  return qel::utils::ansi_to_wide(text.substr(0, text.find('\0')));
}

namespace {

// _wtoi: leading blanks, a sign and digits; 0 without digits, clamped on overflow.
int to_int(const std::wstring& text) {
  errno = 0;
  const long value = std::wcstol(text.c_str(), nullptr, 10);
  // Takes effect where long is wider than int: 99999999999 gives INT_MAX.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

bool split_url_host_port(const std::wstring& url, std::wstring& host, int& port,
                         std::wstring& path) {
  port = 80;
  std::wstring rest = url;
  if (rest.size() > 7) {
    std::wstring scheme = rest.substr(0, 7);
    for (wchar_t& c : scheme) c = static_cast<wchar_t>(std::towlower(c));
    // Removed before the search for ':', which would otherwise find the scheme's own colon.
    if (scheme == L"http://") rest.erase(0, 7);
  }
  const size_t slash = rest.find(L'/');
  path = slash == std::wstring::npos ? L"/" : rest.substr(slash);
  const size_t colon = rest.find(L':');
  if (colon != std::wstring::npos) {
    port = to_int(rest.substr(colon + 1));
    host = rest.substr(0, colon);
  } else {
    host = rest.substr(0, slash);
  }
  return true;
}
