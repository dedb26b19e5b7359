#pragma once
// Case-insensitive comparison and in-place case conversion (ASCII letters;
// the wide form follows the C library's wide classification).

namespace qel {
namespace utils {

int stricmp_a(const char* a, const char* b);
int stricmp_w(const wchar_t* a, const wchar_t* b);
char* to_lower_inplace(char* s, int n);
char* to_upper_inplace(char* s, int n);

}  // namespace utils
}  // namespace qel
