#pragma once
// Typed reading of object members with defaults, and the item tree held in
// shared pointers or printed into standard strings and streams.
#include "PlayCore/ffmpeg/online/cjson.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace zorvi {

// A member looked up by key (any ASCII case). None of these fail: a missing
// member, a null object or key, or a member of another type gives the default.
// true/false, or the exact texts "true"/"false".
bool cjson_get_bool(const cJSON* object, const char* key, bool fallback);
// A number's integer value, or a string holding a whole decimal 64-bit
// integer (else 0).
int64_t cjson_get_int64(const cJSON* object, const char* key, int64_t fallback);
// A number's value, or a string holding a whole decimal number (else 0.0).
double cjson_get_double(const cJSON* object, const char* key, double fallback);
// A string's text; true or a number as its integer value in decimal.
std::string cjson_get_string(const cJSON* object, const char* key, const std::string& fallback);

// Adds a string member (a null member for null text). Returns object.
cJSON* cjson_add_string(cJSON* object, const char* key, const char* text);

// -22 for an empty text or a failed parse, else 0 with the root in out (the
// caller deletes it).
int cjson_parse(const std::string& text, cJSON*& out);
// Empty for an empty text or a failed parse; the tree is freed with the last
// pointer.
std::shared_ptr<cJSON> cjson_parse_shared(const std::string& text);
std::shared_ptr<cJSON> cjson_new_object_shared();

// -22 for a null item or a failed print, else 0.
int cjson_print_to_stream(const cJSON* item, std::ostream& out, bool formatted);
int cjson_print_to_string(const cJSON* item, std::string& out, bool formatted);

}  // namespace zorvi
