#pragma once
// The fake service's script and request log as JSON, for the program form
// (build/bin/VelorFakeService) that end-to-end tests start and script by file.
//
// Script: {"routes": [{"method": "GET", "path": "/location",
//                      "replies": [{"status": 200, "body": "{\"area\":3}"}]}]}
// A reply takes the fields of fake_reply under the same names ("status",
// "body", "headers" as [["Name", "value"], ...], "reason", "filler" as a
// number or "endless", "length", "chunked", "head", "delay_ms",
// "body_delay_ms", "silent", "drip_bytes", "drip_ms", "cut_after", "reset",
// "close", "ranges"), and "body_file": a file whose bytes follow "body".
//
// Log: one JSON object per request and line: "method", "target", "path",
// "query", "version", "headers" (pairs), "body", "connection".
#include <string>
#include <vector>

#include "tests/support/fake_service.h"

namespace velor_test {

// False with a reason in `error` when the text is not a valid script.
bool parse_fake_script(const std::string& json, std::vector<fake_route>& routes, std::string& error);

std::string fake_request_to_json(const fake_request& request);
// False when the line is not a logged request.
bool fake_request_from_json(const std::string& line, fake_request& request);

}  // namespace velor_test
