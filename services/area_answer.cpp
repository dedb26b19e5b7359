/*
 * Pulls the area code out of a JSON answer.
 */
#include "services/area_answer.h"

#include "platform/json/parse_json.h"

#include <json/json.h>

bool ParseAreaAnswer(const std::string& answer, int32_t& area) {
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  // Must follow strictMode, which turns this on: a repeated key is accepted and its last value
  // counts.
  builder["rejectDupKeys"] = false;
  Json::Value root;
  if (!platform::parse_json(answer, root, builder) || !root.isObject()) return false;
  const Json::Value& value = root["area"];
  area = value.isInt() ? value.asInt() : 0;
  return true;
}
