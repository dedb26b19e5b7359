#pragma once
// The XDG files through which the desktop learns what the registry store says
// (desktop entries, mimeapps.list): Windows command lines turned into Exec
// keys, and small text files replaced whole.
#include "platform/files/regular_file.h"

#include <string>
#include <vector>

namespace platform {

// A Windows command line split into its arguments: blanks separate, double
// quotes group and are dropped. A '\' is an ordinary character (it may be
// part of a file name here), so there are no escapes.
std::vector<std::string> split_command_line(const std::string& command);

// The value of a Desktop Entry Exec key for these arguments: the program
// always quoted, other arguments quoted when they hold a reserved character,
// "%1" (the file the shell passes) as the field code %f, literal '%' doubled,
// and the string escapes (backslash, newline, tab) applied last.
std::string desktop_exec_line(const std::vector<std::string>& arguments);

// A Desktop Entry string value with its escapes applied.
std::string desktop_string_value(const std::string& text);

// The value of `key` in the [Desktop Entry] group of a file's text, escapes
// left as they are; empty when missing.
std::string desktop_entry_value(const std::string& text, const std::string& key);

// Desktop entries, mimeapps.list and MIME packages are kilobytes.
constexpr size_t max_text_file_bytes = 1 << 20;

// The whole file, when it is a regular file of at most max_text_file_bytes.
file_contents read_text_file(const std::string& path);

// Makes the file hold exactly `content`: nothing is written when it already
// does; otherwise the missing folders are made (0700) and the file is
// replaced whole (write_regular_file: its mode kept, a new one 0644). 0, or
// the errno of the failure.
int replace_text_file(const std::string& path, const std::string& content);

}  // namespace platform
