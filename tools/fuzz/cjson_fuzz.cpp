// The JSON item tree on arbitrary text: whatever parses must print, the
// printed text must parse again into the same shape, and every other
// operation on the tree must stay within its memory.
#include "PlayCore/ffmpeg/online/cjson.h"
#include "PlayCore/ffmpeg/online/cjson_access.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Types, keys and texts of the tree; numbers that print as null count as null.
void shape(const cJSON* item, std::string& out) {
  for (; item; item = item->next) {
    int type = item->type & 0xFF;
    if (type == cJSON_Number && !std::isfinite(item->valuedouble)) type = cJSON_NULL;
    out += static_cast<char>('0' + type);
    if (item->string) out += item->string;
    out += '\x1f';
    if (type == cJSON_String) out += item->valuestring;
    out += '(';
    shape(item->child, out);
    out += ')';
  }
}

std::string printed(const cJSON* item, bool formatted) {
  std::string text;
  if (zorvi::cjson_print_to_string(item, text, formatted) != 0) std::abort();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  cJSON* root = cJSON_Parse(text.c_str());
  std::string minified = text;
  cJSON_Minify(&minified[0]);
  if (!root) return 0;

  std::string before;
  shape(root, before);
  for (bool formatted : {false, true}) {
    cJSON* again = cJSON_Parse(printed(root, formatted).c_str());
    if (!again) std::abort();
    std::string after;
    shape(again, after);
    if (after != before) std::abort();
    cJSON_Delete(again);
  }

  zorvi::cjson_get_int64(root, "vid", 0);
  zorvi::cjson_get_double(root, "duration", 0);
  zorvi::cjson_get_string(root, "title", "");
  zorvi::cjson_get_bool(root, "ok", false);
  cJSON* copy = cJSON_Duplicate(root, 1);
  if (printed(copy, false) != printed(root, false)) std::abort();
  cJSON_DeleteItemFromArray(copy, 0);
  cJSON_Delete(copy);
  cJSON_Delete(root);
  return 0;
}
