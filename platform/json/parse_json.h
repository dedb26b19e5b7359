#pragma once
// JsonCpp's reader for texts from files and the network: it never throws and
// refuses a text nested deeper than it may go, so that a damaged or hostile
// text reads as "not JSON" and never ends the program.
#include <json/reader.h>
#include <json/value.h>

#include <string_view>

namespace platform {

// Nesting deeper than this is refused (JsonCpp's own default, set here so
// that the refusal does not depend on the library's version).
constexpr int json_depth_limit = 1000;

// Parses `text` with the builder's settings; false, with `out` untouched, for
// a text that is not JSON by them or is nested too deep.
bool parse_json(std::string_view text, Json::Value& out, Json::CharReaderBuilder builder = {});

}  // namespace platform
