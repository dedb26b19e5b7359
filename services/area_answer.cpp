#include "services/area_answer.h"

#include <json/json.h>

#include <memory>

bool ParseAreaAnswer(const std::string& answer, int32_t& area) {
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  builder["rejectDupKeys"] = false;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  if (!reader->parse(answer.data(), answer.data() + answer.size(), &root, nullptr) || !root.isObject())
    return false;
  const Json::Value& value = root["area"];
  area = value.isInt() ? value.asInt() : 0;
  return true;
}
