/*
 * Turns the ProgIDs of the registry into desktop files in one pass. read_prog_ids gathers the
 * ProgIDs that have an open command, with their MIME types, and desktop_entry_text renders an
 * entry for each. sync_associations compares these with the files on disk, writes what differs and
 * deletes marked entries whose ProgID is gone. The same data then feeds the defaults in
 * mimeapps.list and the package that declares our own MIME types. A cache tool runs after the
 * files it reads, and only when one of them was to change.
 */
#include "platform/shell/association_sync.h"

#include "platform/folders/folders.h"
#include "platform/process/process.h"
#include "platform/registry/registry_text.h"
#include "platform/shell/desktop_files.h"
#include "platform/shell/mime_types.h"
#include "platform/shell/mimeapps_list.h"

#include <dirent.h>
#include <cstring>
#include <unistd.h>

#include <map>
#include <set>
#include <vector>

namespace platform {

namespace {

// The mark that tells our entries from the user's: owned_desktop_ids looks for this key. With
// another key, entries already written for a ProgID that is gone would no longer be found and
// removed.
const char kOwnerKey[] = "X-Velor-ProgID";
const char kMimePackage[] = "velor-player.xml";
// One subkey per extension; the ProgID the user chose is the value Progid of its UserChoice
// subkey.
const char kFileExts[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";

// mime_types is a set so that an extension found through both its class and the user choice adds
// its types once, and so that the MimeType line has a fixed order, which the comparison with the
// old file relies on.
struct prog_id_entry {
  std::string command, caption, description;
  std::set<std::string> mime_types;
};

// Collects the names and closes the key before returning, so callers can open other keys while
// they walk the list. An empty path lists the root itself; a key that cannot be opened gives an
// empty list.
std::vector<std::string> subkeys_of(reg_key root, const std::string& path) {
  std::vector<std::string> names;
  reg_key key = 0;
  if (reg_open_key(root, path, reg_key_read, &key) != reg_success) return names;
  std::string name;
  for (uint32_t i = 0; reg_enum_key(key, i, &name) == reg_success; ++i) names.push_back(name);
  reg_close_key(key);
  return names;
}

// Without a name this asks for the key's default value. The result of the query is not passed on:
// callers take an empty text as no value.
std::string text_at(reg_key root, const std::string& path, const std::string& name = std::string()) {
  std::string text;
  reg_query_text(root, path, name, &text);
  return text;
}

// A desktop file id keeps letters, digits, '-', '_' and '.'.
std::string desktop_id_of(const std::string& prog_id) {
  // Each other byte becomes one '_': "Velor Player.mkv" gives "Velor_Player.mkv.desktop".
  std::string id;
  for (char c : prog_id) id += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ? c : '_';
  return id + ".desktop";
}

// "使用 VelorTesmo 播放(&P)" is shown as "使用 VelorTesmo 播放".
std::string caption_without_mnemonic(std::string caption) {
  // The suffix is cut only at the very end and with one byte as the letter: in "Play(&P)" open is
  // 4 and the size is 8.
  const size_t open = caption.rfind("(&");
  if (open != std::string::npos && caption.size() == open + 4 && caption.back() == ')') caption.erase(open);
  std::string out;
  // A single '&' is dropped and a doubled one leaves one: "&Play" becomes "Play", "A && B" becomes
  // "A & B". The ++i in the condition runs only when a second '&' follows, and steps onto it.
  for (size_t i = 0; i < caption.size(); ++i)
    if (caption[i] != '&' || (i + 1 < caption.size() && caption[i + 1] == '&' && ++i)) out += caption[i];
  return out;
}

// Goes over the classes root twice, because ProgIDs and extensions are listed side by side there:
// the ProgIDs must all be in the map before an extension can be matched to one. If ".mkv" names a
// ProgID in the map, that entry gains video/x-matroska.
std::map<std::string, prog_id_entry> read_prog_ids() {
  std::map<std::string, prog_id_entry> entries;
  const std::vector<std::string> names = subkeys_of(reg_classes_root, "");
  for (const std::string& name : names) {
    if (name.empty() || name[0] == '.') continue;
    prog_id_entry entry;
    entry.command = text_at(reg_classes_root, name + "\\Shell\\Open\\Command");
    // A command that is missing or blank leaves nothing to run. The ProgID then stays out of the
    // map, and extensions or user choices that name it are passed over.
    if (split_command_line(entry.command).empty()) continue;
    entry.caption = caption_without_mnemonic(text_at(reg_classes_root, name + "\\Shell\\Open"));
    entry.description = text_at(reg_classes_root, name);
    entries[name] = entry;
  }
  // The types of the extensions whose class or user choice names a ProgID.
  for (const std::string& extension : names) {
    if (extension.empty() || extension[0] != '.') continue;
    const auto it = entries.find(text_at(reg_classes_root, extension));
    if (it != entries.end())
      for (const std::string& type : mime_types_of_extension(extension)) it->second.mime_types.insert(type);
  }
  // A user choice adds to the types found through the classes; it does not replace them.
  for (const std::string& extension : subkeys_of(reg_current_user, kFileExts)) {
    const auto it = entries.find(text_at(reg_current_user, std::string(kFileExts) + "\\" + extension + "\\UserChoice", "Progid"));
    if (it != entries.end())
      for (const std::string& type : mime_types_of_extension(extension)) it->second.mime_types.insert(type);
  }
  return entries;
}

// The same input must give the same text, since sync_associations compares it with the file byte
// for byte to decide whether to write. The name falls back from the caption to the description to
// the ProgID, so it is not left empty.
std::string desktop_entry_text(const std::string& prog_id, const prog_id_entry& entry) {
  std::string text = "[Desktop Entry]\nType=Application\n";
  const std::string& name = !entry.caption.empty() ? entry.caption : !entry.description.empty() ? entry.description : prog_id;
  text += "Name=" + desktop_string_value(name) + "\n";
  if (!entry.description.empty()) text += "Comment=" + desktop_string_value(entry.description) + "\n";
  text += "Exec=" + desktop_exec_line(split_command_line(entry.command)) + "\n";
  text += "MimeType=";
  for (const std::string& type : entry.mime_types) text += type + ";";
  // Keeps the entry out of the menus while it can still open files.
  text += "\nNoDisplay=true\n";
  text += std::string(kOwnerKey) + "=" + desktop_string_value(prog_id) + "\n";
  return text;
}

// The desktop ids of the entries written for a ProgID, found by their mark.
std::set<std::string> owned_desktop_ids(const std::string& folder) {
  std::set<std::string> ids;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return ids;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    // The size test asks for a name in front of the 8 characters of ".desktop" and keeps size() -
    // 8 from wrapping around. A file without the mark is not listed, so it is not deleted later.
    if (name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0 &&
        !desktop_entry_value(read_text_file(folder + "/" + name).bytes, kOwnerKey).empty())
      ids.insert(name);
  }
  closedir(dir);
  return ids;
}

std::string mime_package_text(const std::set<std::string>& own_types) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const std::string& type : own_types) {
    const std::string extension = type.substr(type.rfind('-') + 1);
    text += "  <mime-type type=\"" + type + "\">\n    <comment>" + extension + " media file</comment>\n" +
            "    <sub-class-of type=\"application/octet-stream\"/>\n    <glob pattern=\"*." + extension +
            "\"/>\n  </mime-type>\n";
  }
  return text + "</mime-info>\n";
}

// Runs a desktop database tool on a folder when it is installed; its result
// only refreshes caches, so a failure changes nothing.
void refresh_cache(const char* tool, const std::string& folder) {
  process_options options;
  options.timeout_ms = 10000;
  options.search_path = true;
  options.kill_on_close = true;
  run_process({tool, folder}, options);
}

}  // namespace

std::string sync_associations() {
  const std::string data = special_folder(special_folder_kind::user_data);
  const std::string config = special_folder(special_folder_kind::user_config);
  if (data.empty() || config.empty()) return "the desktop's data and configuration folders are unknown";
  const std::string applications = data + "/applications";
  bool entries_changed = false;
  std::string failure;  // the first
  // Only the first failure is kept for the caller; the steps after it still run.
  const auto replace = [&failure](const std::string& path, const std::string& text) {
    const int error = replace_text_file(path, text);
    if (error && failure.empty()) failure = path + " could not be written: " + std::strerror(error);
  };

  platform::reg_batch one_read;  // the registry is read once for all the keys below
  const std::map<std::string, prog_id_entry> prog_ids = read_prog_ids();
  std::set<std::string> ours = owned_desktop_ids(applications), current, own_types;
  for (const auto& [prog_id, entry] : prog_ids) {
    const std::string id = desktop_id_of(prog_id), path = applications + "/" + id, text = desktop_entry_text(prog_id, entry);
    const file_contents old = read_text_file(path);
    // An entry that already holds this text is not counted as a change, so a sync that finds all
    // entries in place does not run update-desktop-database.
    if (!old.ok() || old.bytes != text) {
      replace(path, text);
      entries_changed = true;
    }
    current.insert(id);
    for (const std::string& type : entry.mime_types)
      if (is_own_mime_type(type)) own_types.insert(type);
  }
  // current now has the id of each ProgID in the registry, so a marked file outside it belongs to
  // one that is gone.
  for (const std::string& id : ours)
    if (!current.count(id)) {
      unlink((applications + "/" + id).c_str());
      entries_changed = true;
    }
  // edit_default_applications takes the ids in ours out of the lists before it adds the wanted
  // ones. With the current ids included, a ProgID that still exists but is no longer chosen for a
  // type loses that default too.
  ours.insert(current.begin(), current.end());

  // The user's choice per extension, as the desktop's default per type.
  std::map<std::string, std::string> wanted;
  for (const std::string& extension : subkeys_of(reg_current_user, kFileExts)) {
    const std::string prog_id = text_at(reg_current_user, std::string(kFileExts) + "\\" + extension + "\\UserChoice", "Progid");
    // Choices of ProgIDs without an entry are skipped, as there is no desktop file to point to.
    // Extensions can share a type: mp4 and m4v both give video/mp4, and the one enumerated last
    // decides it.
    if (prog_ids.count(prog_id))
      for (const std::string& type : mime_types_of_extension(extension)) wanted[type] = desktop_id_of(prog_id);
  }
  // The user's own choices live in it too: one that cannot be read is left
  // alone rather than written anew with ours alone.
  const file_contents list = read_text_file(config + "/mimeapps.list");
  if (list.unreadable()) {
    if (failure.empty())
      failure = config + "/mimeapps.list could not be read: " +
                (list.status == file_read_status::not_regular ? "it is not a regular file"
                 : list.status == file_read_status::too_large ? "it is too large"
                                                              : std::strerror(list.error));
  } else {
    const std::string edited = edit_default_applications(list.bytes, ours, wanted);
    if (edited != list.bytes) replace(config + "/mimeapps.list", edited);
  }

  const std::string package = data + "/mime/packages/" + kMimePackage;
  const file_contents old_package = read_text_file(package);
  const bool had_package = old_package.ok();
  // An unchanged package is left alone and the database is not rebuilt. When no own type is left,
  // the package is removed and the rebuild makes its types disappear.
  if (!own_types.empty() && old_package.bytes != mime_package_text(own_types)) {
    replace(package, mime_package_text(own_types));
    // The tool takes the mime folder itself, the parent of packages.
    refresh_cache("update-mime-database", data + "/mime");
  } else if (own_types.empty() && had_package) {
    unlink(package.c_str());
    refresh_cache("update-mime-database", data + "/mime");
  }
  if (entries_changed) refresh_cache("update-desktop-database", applications);
  return failure;
}

}  // namespace platform
