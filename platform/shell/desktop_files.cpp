/*
 * Converts between Windows command lines and the Desktop Entry format, and reads and replaces the
 * small files that hold it. A registry command passes through split_command_line and then
 * desktop_exec_line, which quotes, doubles '%' and escapes in that order. desktop_entry_value
 * finds a key again in a file's text.
 */
#include "platform/shell/desktop_files.h"

#include <sstream>

namespace platform {

namespace {

// Characters that make the Desktop Entry rules ask for a quoted argument.
bool needs_quotes(const std::string& argument) {
  // An empty argument needs quotes too, or it would vanish between the blanks.
  return argument.empty() || argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
}

std::string quoted(const std::string& argument) {
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string percent_doubled(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

}  // namespace

std::vector<std::string> split_command_line(const std::string& command) {
  std::vector<std::string> arguments;
  std::string current;
  // has_argument tells an empty quoted argument from mere blanks: a "" b gives three arguments,
  // the second one empty. A quote left open runs to the end of the command.
  bool in_quotes = false, has_argument = false;
  for (char c : command) {
    if (c == '"') {
      in_quotes = !in_quotes;
      has_argument = true;
    } else if ((c == ' ' || c == '\t') && !in_quotes) {
      if (has_argument) arguments.push_back(current);
      current.clear();
      has_argument = false;
    } else {
      current += c;
      has_argument = true;
    }
  }
  if (has_argument) arguments.push_back(current);
  return arguments;
}

std::string desktop_string_value(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string desktop_exec_line(const std::vector<std::string>& arguments) {
  std::string line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i) line += ' ';
    const std::string& argument = arguments[i];
    // This exact argument is replaced before doubling, which would turn its '%' into a literal
    // one. The program, at index 0, is never taken as a field code.
    if (i > 0 && argument == "%1")
      line += "%f";
    else
      line += percent_doubled(i == 0 || needs_quotes(argument) ? quoted(argument) : argument);
  }
  // The string escapes come on top of the quoting, so a backslash is doubled twice: a\b is quoted
  // as "a\\b" and written as "a\\\\b".
  return desktop_string_value(line);
}

std::string desktop_entry_value(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  std::string line;
  bool in_entry = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] == '[') {
      in_entry = line.rfind("[Desktop Entry]", 0) == 0;
      continue;
    }
    if (!in_entry || line.compare(0, key.size(), key) != 0) continue;
    size_t at = key.size();
    while (at < line.size() && line[at] == ' ') ++at;
    // Only blanks may stand between the key and '=', so a search for Name passes over Name[de]=.
    // The first match in the group wins.
    if (at >= line.size() || line[at] != '=') continue;
    ++at;
    while (at < line.size() && line[at] == ' ') ++at;
    return line.substr(at);
  }
  return std::string();
}

file_contents read_text_file(const std::string& path) { return read_regular_file(path, max_text_file_bytes); }

int replace_text_file(const std::string& path, const std::string& content) {
  const file_contents old = read_text_file(path);
  if (old.ok() && old.bytes == content) return 0;
  const size_t slash = path.rfind('/');
  // A path without a slash, or with only the leading one, has no folder to make.
  if (slash != std::string::npos && slash > 0)
    if (const int error = make_folders(path.substr(0, slash), 0700)) return error;
  return write_regular_file(path, content, 0644);
}

}  // namespace platform
