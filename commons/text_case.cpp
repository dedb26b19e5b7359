/*
 * Compares text without regard to case and converts it in place. The byte functions change only
 * the 26 ASCII letters, so they ignore the locale and leave the bytes of UTF-8 sequences alone;
 * the wide comparison relies on towlower, which follows the locale.
 */
#include "commons/text_case.h"

#include <cwctype>

namespace qel {
namespace utils {

namespace {
int lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
int upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }
}  // namespace

int stricmp_a(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  for (;; ++x, ++y) {
    int d = lower(*x) - lower(*y);
    // With d at 0, a zero in x means both texts ended. "ab" against "abc" gives 0 - 99 = -99.
    if (d != 0 || *x == 0) return d;
  }
}

int stricmp_w(const wchar_t* a, const wchar_t* b) {
  for (;; ++a, ++b) {
    auto x = std::towlower(static_cast<std::wint_t>(*a));
    auto y = std::towlower(static_cast<std::wint_t>(*b));
    if (x != y) return x < y ? -1 : 1;
    if (*a == 0) return 0;
  }
}

char* to_lower_inplace(char* s, int n) {
  for (int i = 0; s && i < n; ++i) s[i] = char(lower(static_cast<unsigned char>(s[i])));
  return s;
}

char* to_upper_inplace(char* s, int n) {
  for (int i = 0; s && i < n; ++i) s[i] = char(upper(static_cast<unsigned char>(s[i])));
  return s;
}

}  // namespace utils
}  // namespace qel
