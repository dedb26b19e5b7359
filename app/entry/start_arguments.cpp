#include "app/entry/start_arguments.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

start_arguments read_start_arguments(const std::vector<std::string>& arguments,
                                     const std::function<bool(const std::string&)>& exists,
                                     const std::function<std::string(const std::string&)>& absolute) {
  start_arguments result;
  static const std::string relation_key = "filerelation=";
  for (const std::string& argument : arguments) {
    if (argument.empty()) continue;
    if (exists(argument)) {
      result.file_to_open = absolute(argument);
      continue;
    }
    const std::string folded = lower(argument);
    if (const size_t at = folded.find(relation_key); at != std::string::npos) {
      const size_t start = at + relation_key.size();
      const size_t end = argument.find(';', start);
      const std::string list = argument.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!list.empty()) result.file_relations.push_back(list);
    }
    if (folded == "-install") result.install = true;
    if (folded == "-uninstall") result.uninstall = true;
    if (argument == "-min") result.start_hidden = true;
  }
  return result;
}
