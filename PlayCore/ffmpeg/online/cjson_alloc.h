#pragma once
// Allocation and number helpers shared by the parts of the JSON item tree.
#include "PlayCore/ffmpeg/online/cjson.h"

#include <cstddef>
#include <string>

namespace zorvi {
namespace cjson_detail {

void* allocate(size_t size);
void release(void* pointer);
// A copy of text through the allocation hook; null when out of memory.
char* copy_text(const char* text);
char* copy_text(const std::string& text);
// A zeroed item through the hook; null when out of memory.
cJSON* new_item();
// The double truncated toward zero, held within the 64-bit range; NaN gives 0.
int64_t truncate_to_int64(double value);

}  // namespace cjson_detail
}  // namespace zorvi
