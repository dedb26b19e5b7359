// Replies as the online sources receive them.
#include "tools/fuzz/http_parser_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return velor_fuzz::fuzz_one<zorvi::http_response_parser>(data, size);
}
