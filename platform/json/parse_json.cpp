/*
 * Runs one JsonCpp parse over the bytes of `text` and turns both a reported error and a thrown
 * exception into false.
 */
#include "platform/json/parse_json.h"

#include <exception>
#include <memory>
#include <string>

namespace platform {

bool parse_json(std::string_view text, Json::Value& out, Json::CharReaderBuilder builder) {
  builder["stackLimit"] = json_depth_limit;
  try {
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // A local target, so that a parse failing halfway has not yet changed `out`.
    Json::Value parsed;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors)) return false;
    out = std::move(parsed);
    return true;
  } catch (const std::exception&) {
    // JsonCpp throws past the depth limit.
    return false;
  }
}

}  // namespace platform
