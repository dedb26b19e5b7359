/*
 * Mirrors the Run key into the autostart folder. run_values reads the commands, and
 * sync_autostart_entries builds the wanted files in memory, removes marked files that are not
 * among them, then writes the rest. The mark kOwnerKey in each entry is what lets a later call
 * recognise it.
 */
#include "platform/shell/autostart_sync.h"

#include "platform/folders/folders.h"
#include "platform/registry/registry_text.h"
#include "platform/shell/desktop_files.h"

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <map>

namespace platform {

namespace {

const char kOwnerKey[] = "X-Velor-Run-Value";
const char kRunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string file_name_of(const std::string& value_name) {
  // Other bytes are dropped, not replaced: "My App" gives MyApp.desktop. A name with nothing left
  // becomes run-value.desktop, so the file name is never just the suffix.
  std::string name;
  for (char c : value_name)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') name += c;
  return (name.empty() ? std::string("run-value") : name) + ".desktop";
}

// Text values of the Run key by name.
std::map<std::string, std::string> run_values() {
  std::map<std::string, std::string> values;
  reg_key key = 0;
  if (reg_open_key(reg_current_user, kRunKey, reg_key_read, &key) != reg_success) return values;
  std::string name, command;
  uint32_t type = 0;
  for (uint32_t i = 0; reg_enum_value(key, i, &name, &type) == reg_success; ++i)
    if (type == reg_sz && reg_query_text(key, name, &command) && !command.empty()) values[name] = command;
  reg_close_key(key);
  return values;
}

}  // namespace

long sync_autostart_entries() {
  const std::string config = special_folder(special_folder_kind::user_config);
  if (config.empty()) return ENOENT;
  const std::string folder = config + "/autostart";
  // The folder must exist before it is listed and written to below.
  if (const long error = make_folders(folder, 0700)) return error;

  const std::map<std::string, std::string> values = run_values();
  std::map<std::string, std::string> wanted;  // file name -> content
  for (const auto& [name, command] : values)
    wanted[file_name_of(name)] = "[Desktop Entry]\nType=Application\nName=" + desktop_string_value(name) +
                                 "\nExec=" + desktop_exec_line(split_command_line(command)) + "\n" + kOwnerKey +
                                 "=" + desktop_string_value(name) + "\n";

  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      // Ours are named "<value>.desktop": hidden names and others are not.
      const std::string file = e->d_name;
      if (file[0] == '.' || file.size() <= 8 || file.compare(file.size() - 8, 8, ".desktop") != 0) continue;
      // Two conditions protect other programs' entries: a file is deleted only if no value wants
      // it and it carries our mark.
      if (!wanted.count(file) && !desktop_entry_value(read_text_file(folder + "/" + file).bytes, kOwnerKey).empty())
        unlink((folder + "/" + file).c_str());
    }
    closedir(dir);
  }
  // The first failure ends the loop: the files after it are not written, while the removals above
  // are already done.
  for (const auto& [file, content] : wanted)
    if (const int error = replace_text_file(folder + "/" + file, content)) return error;
  return 0;
}

}  // namespace platform
