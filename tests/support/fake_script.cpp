/*
 * Turns a JSON script into the fake service's routes, and its requests into JSON lines and back.
 * Parsing goes from route to reply to single members, and the first problem ends it with a reason
 * passed up through `error`. Both parsers fill a local result and move it to the caller only on
 * success, so failing input leaves the caller's routes or request as they were.
 */
#include "tests/support/fake_script.h"

#include <json/json.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <type_traits>

namespace velor_test {

namespace {

bool read_headers(const Json::Value& value, fake_headers& out) {
  // An absent list is valid and adds nothing; an empty name or value is valid too, since only the
  // types are checked.
  if (value.isNull()) return true;
  if (!value.isArray()) return false;
  for (const auto& pair : value) {
    if (!pair.isArray() || pair.size() != 2 || !pair[0].isString() || !pair[1].isString()) return false;
    out.emplace_back(pair[0].asString(), pair[1].asString());
  }
  return true;
}

bool read_reply(const Json::Value& v, fake_reply& r, std::string& error) {
  if (!v.isObject()) {
    error = "a reply is not an object";
    return false;
  }
  // Reads one member into `field` when present; a member of another type is an error.
  auto member = [&](const char* key, auto& field) {
    using type = std::decay_t<decltype(field)>;
    // jsoncpp gives a null value for a missing key, so an explicit null also leaves the field at
    // its default.
    const Json::Value& x = v[key];
    if (x.isNull()) return true;
    if constexpr (std::is_same_v<type, bool>) {
      if (x.isBool()) return field = x.asBool(), true;
      error = std::string("\"") + key + "\" is not true or false";
    } else if constexpr (std::is_same_v<type, std::string>) {
      if (x.isString()) return field = x.asString(), true;
      error = std::string("\"") + key + "\" is not a string";
    } else {
      // isIntegral goes by the value: 5.0 is taken as 5, while 5.5 is an error.
      if (x.isIntegral()) return field = static_cast<type>(x.asLargestInt()), true;
      error = std::string("\"") + key + "\" is not an integer";
    }
    return false;
  };
  // Not a field of fake_reply: the file's bytes end up in `body`, so the name is only needed here.
  std::string body_file;
  // The chain stops at the first member that fails, so `error` names that one.
  if (!member("status", r.status) || !member("body", r.body) || !member("reason", r.reason) ||
      !member("length", r.length) || !member("chunked", r.chunked) || !member("head", r.head) ||
      !member("delay_ms", r.delay_ms) || !member("body_delay_ms", r.body_delay_ms) ||
      !member("silent", r.silent) || !member("drip_bytes", r.drip_bytes) ||
      !member("drip_ms", r.drip_ms) || !member("cut_after", r.cut_after) ||
      !member("reset", r.reset) || !member("close", r.close) || !member("ranges", r.ranges) ||
      !member("body_file", body_file))
    return false;
  if (!read_headers(v["headers"], r.headers)) {
    error = "\"headers\" is not a list of [name, value] pairs";
    return false;
  }
  // Only the exact word "endless" is special. Another string falls through to member(), which
  // reports that "filler" is not an integer.
  const Json::Value& filler = v["filler"];
  if (filler.isString() && filler.asString() == "endless") {
    r.filler = fake_endless;
  } else if (!member("filler", r.filler)) {
    return false;
  }
  if (!body_file.empty()) {
    std::ifstream in(body_file, std::ios::binary);
    if (!in) {
      error = "cannot read " + body_file;
      return false;
    }
    // Appended, not assigned: a script with "body" as "ab" and a file holding "cd" replies "abcd".
    r.body.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return true;
}

bool parse_json(const std::string& text, Json::Value& root, std::string* error) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string why;
  const bool ok = reader->parse(text.data(), text.data() + text.size(), &root, &why);
  // `error` may be null, for a caller that only needs to know whether the text parsed.
  if (!ok && error) *error = why;
  return ok;
}

}  // namespace

bool parse_fake_script(const std::string& json, std::vector<fake_route>& routes, std::string& error) {
  Json::Value root;
  if (!parse_json(json, root, &error)) return false;
  // The object check comes first because jsoncpp throws when a list or a string is indexed by key.
  if (!root.isObject() || !root["routes"].isArray()) {
    error = "the script has no \"routes\" list";
    return false;
  }
  std::vector<fake_route> result;
  for (const auto& r : root["routes"]) {
    fake_route route;
    if (!r.isObject() || !r["path"].isString() || !r["replies"].isArray() ||
        !(r["method"].isNull() || r["method"].isString())) {
      error = "a route needs \"path\" and \"replies\"";
      return false;
    }
    // A route without "method" gets an empty one, which the service matches with every method.
    route.method = r["method"].asString();
    route.path = r["path"].asString();
    for (const auto& reply : r["replies"]) {
      // The reply is filled in place. A failure drops it together with `result`, so nothing half
      // read gets out.
      route.replies.emplace_back();
      if (!read_reply(reply, route.replies.back(), error)) return false;
    }
    result.push_back(std::move(route));
  }
  routes = std::move(result);
  return true;
}

std::string fake_request_to_json(const fake_request& request) {
  Json::Value v(Json::objectValue);
  v["method"] = request.method;
  v["target"] = request.target;
  v["path"] = request.path;
  v["query"] = request.query;
  v["version"] = request.version;
  // Pairs in a list keep the order and the repeats of headers, which an object keyed by name would
  // lose.
  Json::Value headers(Json::arrayValue);
  for (const auto& h : request.headers) {
    Json::Value pair(Json::arrayValue);
    pair.append(h.first);
    pair.append(h.second);
    headers.append(pair);
  }
  v["headers"] = headers;
  v["body"] = request.body;
  v["connection"] = request.connection;
  Json::StreamWriterBuilder writer;
  // No indentation puts the whole object on one line; line breaks inside strings are escaped, so
  // one line stays one request.
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  return Json::writeString(writer, v);
}

bool fake_request_from_json(const std::string& line, fake_request& request) {
  Json::Value v;
  // Only "method" is required. Other missing members read as an empty string, or as 0 for the
  // connection.
  if (!parse_json(line, v, nullptr) || !v.isObject() || !v["method"].isString()) return false;
  fake_request r;
  r.method = v["method"].asString();
  r.target = v["target"].asString();
  r.path = v["path"].asString();
  r.query = v["query"].asString();
  r.version = v["version"].asString();
  if (!read_headers(v["headers"], r.headers)) return false;
  r.body = v["body"].asString();
  r.connection = v["connection"].asInt();
  request = std::move(r);
  return true;
}

}  // namespace velor_test
