/*
 * Sorts a command line into options, one path to open and names that match nothing, then turns the
 * result of a hand-over into an exit code. A first start's strings go straight to
 * read_start_arguments. A handed-over line is split and converted to bytes first, then goes
 * through the same reader with a stricter existence test. judge_hand_over combines the later
 * start's own reading with the running window's answer.
 */
#include "app/entry/start_arguments.h"

#include "commons/text_convert.h"
#include "services/command_line_text.h"
#include "services/single_instance.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Works byte by byte, so the length stays the same and an offset found in the result also fits the
// original text. The unsigned char matters: tolower is undefined for most negative values.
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
    bool option = false;
    if (const size_t at = folded.find(relation_key); at != std::string::npos) {
      // The key is sought in the folded copy but the list is cut from the original, so its letter
      // case survives: "FileRelation=Abc;x" gives start 13, end 16 and "Abc".
      const size_t start = at + relation_key.size();
      const size_t end = argument.find(';', start);
      const std::string list = argument.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!list.empty()) result.file_relations.push_back(list);
      option = true;
    }
    if (folded == "-install") result.install = option = true;
    if (folded == "-uninstall") result.uninstall = option = true;
    if (argument == "-min") result.start_hidden = option = true;
    // Recognised so that it does not land in not_found; no field records it.
    if (is_autorun_argument(argument)) option = true;
    if (!option) result.not_found.push_back(argument);
  }
  return result;
}

std::string clean_start_path(const std::string& path, const std::string& folder) {
  const std::string whole = !path.empty() && path[0] == '/' ? path : folder + "/" + path;
  std::vector<std::string> parts;
  // Each pass takes the text up to the next '/' or the end. "/a//b/../c" collects a and b, drops b
  // at "..", adds c and becomes "/a/c"; a ".." at the root is ignored.
  for (size_t at = 0; at <= whole.size();) {
    size_t slash = whole.find('/', at);
    if (slash == std::string::npos) slash = whole.size();
    const std::string part = whole.substr(at, slash - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  std::string clean;
  for (const std::string& part : parts) clean += "/" + part;
  return clean.empty() ? "/" : clean;
}

start_arguments read_handed_over_arguments(const void* bytes, uint32_t size,
                                           const std::function<bool(const std::string&)>& exists) {
  // The division drops an odd last byte. The copy is skipped for an empty line, so bytes may be
  // null when size is below 2.
  std::u16string line(size / 2, u'\0');
  if (!line.empty()) std::memcpy(&line[0], bytes, line.size() * sizeof(char16_t));
  std::vector<std::string> arguments;
  for (const std::u16string& argument : split_command_line(line))
    arguments.push_back(qel::utils::utf16_escaped_to_utf8(argument.data(), argument.size()));
  if (!arguments.empty()) arguments.erase(arguments.begin());  // the program
  // a[0] is valid because read_start_arguments skips empty arguments before it calls exists.
  return read_start_arguments(
      arguments, [&exists](const std::string& a) { return a[0] == '/' && exists(a); },
      [](const std::string& a) { return clean_start_path(a, std::string()); });
}

hand_over_verdict judge_hand_over(const start_arguments& args, uint8_t answer) {
  switch (answer) {
    case 0:  // nothing was handed over ("/autorun")
    case hand_over_opened:
    case hand_over_nothing_named:
      return {};
    case hand_over_file_missing:
      return {1, "file missing: " + args.file_to_open + " was gone when the running player came to open it"};
    case hand_over_no_media:
      return {1, "nothing to open: the folder " + args.file_to_open + " holds no media files the player opens"};
    default:
      break;
  }
  if (args.start_hidden && !args.file_to_open.empty())
    return {1, "nothing to open: with -min the running player opens no file (" + args.file_to_open + ")"};
  std::string missing;
  for (const std::string& name : args.not_found) missing += (missing.empty() ? "" : ", ") + name;
  return {1, "nothing to open: " + (missing.empty() ? std::string("no file was named") : missing) +
                 (args.not_found.size() > 1 ? ": no such files or folders" : ": no such file or folder")};
}
