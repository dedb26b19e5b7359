/*
 * Turns a JSON configuration into a list of upgrade strategies. The parser checks the root and the
 * array first, then fills one strategy per object through read_text; members that are missing or
 * don't convert keep their defaults, so a partial entry is still added.
 */
#include "services/upgrade_strategy.h"

#include <json/json.h>

#include "commons/base64.h"
#include "platform/json/parse_json.h"

namespace {

void read_text(const Json::Value& element, const char* key, std::string& field) {
  // `element` must be an object. The const lookup gives a null value for a missing key and adds
  // nothing. Null itself converts to an empty string, hence the separate test; a number converts
  // too, so 5 is read as "5".
  const Json::Value& v = element[key];
  if (!v.isNull() && v.isConvertibleTo(Json::stringValue)) field = v.asString();
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // Searching resumes behind the inserted text, so a `to` that contains `from` can't loop forever.
  // `from` must not be empty.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

std::vector<UpgradeStrategy> ParseUpgradeStrategies(const std::string& document, const std::string& version) {
  std::vector<UpgradeStrategy> strategies;
  Json::CharReaderBuilder builder;
  builder["allowComments"] = true;
  Json::Value root;
  if (!platform::parse_json(document, root, builder) || !root.isObject()) return strategies;
  const Json::Value& list = root["strategies"];
  if (!list.isArray()) return strategies;
  for (const Json::Value& element : list) {
    if (!element.isObject()) continue;
    UpgradeStrategy s;
    read_text(element, "minver", s.minver);
    read_text(element, "maxver", s.maxver);
    read_text(element, "url", s.url);
    read_text(element, "filemd5", s.filemd5);
    const Json::Value& level = element["level"];
    // asInt throws on a value it can't convert, such as a string or a number outside int; the test
    // leaves level at 0 then.
    if (!level.isNull() && level.isConvertibleTo(Json::intValue)) s.level = level.asInt();
    std::string description;
    read_text(element, "description", description);
    // Decoded first, because the placeholder stands in the decoded text.
    if (!description.empty())
      s.description = replace_all(qel::utils::base64_decode(description), kVersionPlaceholder, version);
    strategies.push_back(std::move(s));
  }
  return strategies;
}
