/*
 * Reads typed values out of JSON objects and ties item trees to standard strings, streams and
 * shared pointers. The readers look the member up first, then choose by its type, so a missing
 * member and an unsuitable type both end at the caller's default. Parsing and printing turn the
 * null results of the cJSON functions into error codes or empty pointers.
 */
#include "PlayCore/ffmpeg/online/cjson_access.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/online/cjson_alloc.h"

#include <charconv>
#include <cstring>
#include <system_error>

namespace zorvi {

namespace {

const cJSON* member(const cJSON* object, const char* key) {
  return object && key ? cJSON_GetObjectItem(object, key) : nullptr;
}

// The whole text as a number of type T (an optional sign, then digits in the
// locale-independent form), or 0 when it is not one or does not fit.
template <class T>
T whole_number(const char* text) {
  const char* begin = text;
  const char* end = text + std::char_traits<char>::length(text);
  // std::from_chars takes no leading '+', so one is skipped here. It stays when a '-' follows,
  // which makes "+-5" fail instead of reading as -5.
  if (begin != end && *begin == '+' && begin + 1 != end && begin[1] != '-') ++begin;
  T value{};
  const std::from_chars_result r = std::from_chars(begin, end, value);
  // Requiring r.ptr to reach the end refuses trailing text: "12" gives 12, while "12ab" and ""
  // give 0.
  return r.ec == std::errc() && r.ptr == end ? value : T{};
}

}  // namespace

bool cjson_get_bool(const cJSON* object, const char* key, bool fallback) {
  const cJSON* item = member(object, key);
  if (!item) return fallback;
  // The mask strips cJSON_IsReference, which sits above the low byte, so a referenced item reads
  // like an owned one.
  switch (item->type & 0xFF) {
    case cJSON_True: return true;
    case cJSON_False: return false;
    case cJSON_String:
      if (!std::strcmp(item->valuestring, "true")) return true;
      if (!std::strcmp(item->valuestring, "false")) return false;
      return fallback;
    default: return fallback;
  }
}

int64_t cjson_get_int64(const cJSON* object, const char* key, int64_t fallback) {
  const cJSON* item = member(object, key);
  if (!item) return fallback;
  if ((item->type & 0xFF) == cJSON_Number) return item->valueint;
  // Text that is no whole number gives 0 here, not the fallback.
  if ((item->type & 0xFF) == cJSON_String) return whole_number<int64_t>(item->valuestring);
  return fallback;
}

double cjson_get_double(const cJSON* object, const char* key, double fallback) {
  const cJSON* item = member(object, key);
  if (!item) return fallback;
  if ((item->type & 0xFF) == cJSON_Number) return item->valuedouble;
  if ((item->type & 0xFF) == cJSON_String) return whole_number<double>(item->valuestring);
  return fallback;
}

std::string cjson_get_string(const cJSON* object, const char* key, const std::string& fallback) {
  const cJSON* item = member(object, key);
  if (!item) return fallback;
  switch (item->type & 0xFF) {
    case cJSON_String: return item->valuestring ? item->valuestring : "";
    // True prints through its integer value as "1", and the number 3.7 as "3"; false has no case
    // and gives the fallback.
    case cJSON_True:
    case cJSON_Number: return std::to_string(item->valueint);
    default: return fallback;
  }
}

cJSON* cjson_add_string(cJSON* object, const char* key, const char* text) {
  // The new item is created only when there is an object and a key to attach it to.
  if (object && key) cJSON_AddItemToObject(object, key, text ? cJSON_CreateString(text) : cJSON_CreateNull());
  return object;
}

int cjson_parse(const std::string& text, cJSON*& out) {
  if (text.empty()) return err_bad_argument;
  cJSON* root = cJSON_Parse(text.c_str());
  if (!root) return err_bad_argument;
  // Assigned only on success, so a failed parse leaves the caller's pointer as it was.
  out = root;
  return 0;
}

std::shared_ptr<cJSON> cjson_parse_shared(const std::string& text) {
  cJSON* root = nullptr;
  if (cjson_parse(text, root) != 0) return {};
  // The deleter frees the whole tree, so pointers to members taken from it are valid only while a
  // shared owner remains.
  return std::shared_ptr<cJSON>(root, cJSON_Delete);
}

std::shared_ptr<cJSON> cjson_new_object_shared() {
  cJSON* object = cJSON_CreateObject();
  if (!object) return {};
  return std::shared_ptr<cJSON>(object, cJSON_Delete);
}

namespace {

// The printed text, freed through the hook after use.
template <class Use>
int with_printed(const cJSON* item, bool formatted, Use use) {
  if (!item) return err_bad_argument;
  char* text = formatted ? cJSON_Print(item) : cJSON_PrintUnformatted(item);
  if (!text) return err_bad_argument;
  use(text);
  // The text came from the allocation hook and has to go back through the matching one.
  cjson_detail::release(text);
  return 0;
}

}  // namespace

int cjson_print_to_stream(const cJSON* item, std::ostream& out, bool formatted) {
  return with_printed(item, formatted, [&out](const char* text) { out << text; });
}

int cjson_print_to_string(const cJSON* item, std::string& out, bool formatted) {
  return with_printed(item, formatted, [&out](const char* text) { out = text; });
}

}  // namespace zorvi
