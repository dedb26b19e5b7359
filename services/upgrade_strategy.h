#pragma once
// The upgrade configuration: the strategies the maker offers, each for a range
// of client versions, read from a JSON document by the report thread and
// walked by the main window at exit.
#include <cstdint>
#include <string>
#include <vector>

struct UpgradeStrategy {
  std::string minver;       // lowest and highest client versions it applies to,
  std::string maxver;       // compared as plain byte strings
  int32_t level = 0;
  std::string url;          // the download page; empty: never offered
  std::string filemd5;
  std::string description;  // UTF-8, base64-decoded, version placeholder replaced
};

// Where the description puts the client's version.
constexpr const char* kVersionPlaceholder = "@@@###&&&";

// The strategies of a configuration document, in the order of its
// "strategies" array (comments allowed). A text that is not JSON, a root that
// is not an object or a missing array gives none; an element that is not an
// object is skipped, and so is a member whose type does not convert.
std::vector<UpgradeStrategy> ParseUpgradeStrategies(const std::string& document, const std::string& version);
