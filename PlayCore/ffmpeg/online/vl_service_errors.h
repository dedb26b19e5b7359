#pragma once
// The error words the main online source leaves in the play context: 0xFF in
// bits 31-24, a detail byte in bits 23-16, a code in bits 15-0.
#include <cstdint>

namespace zorvi {

// Results of reading a play list, besides 0 and the service's own codes.
constexpr int vl_list_unreadable = -2;    // no reply, no JSON, or no "data"
constexpr int vl_list_no_streams = -5;    // no playable stream
constexpr int vl_list_no_security = -6;   // no usable signed security text
constexpr int vl_list_no_size = -8;       // no total size, or a short stream file id
constexpr int vl_list_bad_segment = -9;   // a segment that cannot be used
constexpr int vl_list_service_error = -100;  // a service error code without a result of its own

// The play list lacks streams (vl_list_no_streams).
constexpr int vl_error_no_streams = static_cast<int>(0xFFFF07D1u);
// Videos that cannot be fetched over HTTP.
constexpr int vl_error_rtmp = static_cast<int>(0xFFFF4E25u);
constexpr int vl_error_drm = static_cast<int>(0xFFFF4E26u);

// The service's error code as a play-list result: -100 .. -601 map to their
// own results; any other code gives vl_list_service_error.
int vl_service_code_result(int code);
// A play-list result as an error class: vl_list_no_security gives 4000,
// anything else 1000.
int vl_result_error_code(int result);
// 0xFF000000 | ((-detail) & 0xFF) << 16 | code.
int vl_error_word(int detail, int code);
// The service's error answer as a word: the code through both tables.
int vl_service_error_word(int service_code);
// A failed play-list parse: vl_list_no_streams gives vl_error_no_streams, any other result r
// 0xFF0007D2 with -r in bits 23-16.
int vl_parse_failure_word(int result);

}  // namespace zorvi
