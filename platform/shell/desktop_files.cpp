#include "platform/shell/desktop_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

// Characters that make the Desktop Entry rules ask for a quoted argument.
bool needs_quotes(const std::string& argument) {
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
    if (i > 0 && argument == "%1")
      line += "%f";
    else
      line += percent_doubled(i == 0 || needs_quotes(argument) ? quoted(argument) : argument);
  }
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
    if (at >= line.size() || line[at] != '=') continue;
    ++at;
    while (at < line.size() && line[at] == ' ') ++at;
    return line.substr(at);
  }
  return std::string();
}

int make_folders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) break;
  }
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

bool read_text_file(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  *out = content.str();
  return true;
}

bool replace_text_file(const std::string& path, const std::string& content) {
  std::string old;
  if (read_text_file(path, &old) && old == content) return true;
  if (make_folders(path.substr(0, path.rfind('/'))) != 0) return false;
  const std::string temporary = path + ".tmp-" + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const bool ok = written == content.size() && fsync(fd) == 0;
  close(fd);
  if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace platform
