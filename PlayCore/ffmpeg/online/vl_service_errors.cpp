#include "PlayCore/ffmpeg/online/vl_service_errors.h"

#include <map>

namespace zorvi {

int vl_service_code_result(int code) {
  static const std::map<int, int> table = {
      {-100, -1},  {-101, -2},  {-102, -3},  {-103, -4},  {-201, -5},  {-202, -6},  {-203, -7},  {-301, -12},
      {-302, -14}, {-303, -23}, {-306, -25}, {-307, -37}, {-401, -41}, {-501, -51}, {-601, -61},
  };
  auto it = table.find(code);
  return it == table.end() ? vl_list_service_error : it->second;
}

int vl_result_error_code(int result) {
  // The listed results (-1 .. -26) give 1000 like the unlisted ones; only -6 differs.
  return result == vl_list_no_security ? 4000 : 1000;
}

int vl_error_word(int detail, int code) {
  const uint32_t byte = static_cast<uint32_t>(-static_cast<int64_t>(detail)) & 0xFFu;
  return static_cast<int>(0xFF000000u | byte << 16 | (static_cast<uint32_t>(code) & 0xFFFFu));
}

int vl_service_error_word(int service_code) {
  const int result = vl_service_code_result(service_code);
  return vl_error_word(result, vl_result_error_code(result));
}

int vl_parse_failure_word(int result) {
  return result == vl_list_no_streams ? vl_error_no_streams : vl_error_word(result, 0x07D2);
}

}  // namespace zorvi
