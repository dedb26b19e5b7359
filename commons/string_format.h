#pragma once
// printf-style formatting into a std::string of any length.
#include <string>

namespace qel {
namespace utils {

std::string format_string(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace utils
}  // namespace qel
