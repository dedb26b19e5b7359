/*
 * Makes the player the program for its media extensions in the registry store, and undoes that
 * again. associate_file_types picks rows of the table and for each writes the ProgID's keys, then
 * points the extension at the ProgID; remove_file_associations walks the same table to release
 * them. Both open a notification batch and a registry batch around the whole run, so many rows end
 * in one write and one desktop update. The helpers look for the ProgID in a key's default value
 * first, which spares a needless rewrite and protects another program's class on removal.
 */
#include "services/file_associations.h"

#include "commons/text_convert.h"
#include "platform/folders/folders.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_text.h"
#include "platform/shell/shell_notify.h"
#include "services/reg_edit.h"

#include <cwctype>

namespace {

using platform::reg_classes_root;
using platform::reg_current_user;
using platform::reg_local_machine;

// By the Windows menu convention, '&' makes the P after it the access key.
const wchar_t kMenuCaption[] = L"使用 VelorTesmo 播放(&P)";
// Both prefixes end in a backslash, so a key name can be appended directly.
const std::wstring kMachineClasses = L"SOFTWARE\\Classes\\";
const std::wstring kFileExts = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";
// The current value is read as Windows reads it here: into 260 bytes, a
// longer one counting as empty.
const uint32_t kNamesBufferBytes = 260;

std::wstring lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

bool equal_ignoring_case(const std::wstring& a, const std::wstring& b) { return lower(a) == lower(b); }

// Whether the key's default value contains the ProgID (case-sensitive).
bool names_prog_id(const RegEdit& key, const std::wstring& prog_id) {
  uint32_t type = 0, size = 0;
  // The first query passes no buffer and asks for the size alone; the text is read only if it fits
  // the limit. A key that is not open gives false, so callers may pass one untested.
  if (!key.IsOpen() || platform::reg_query_value(key.Handle(), "", &type, nullptr, &size) != platform::reg_success ||
      size > kNamesBufferBytes)
    return false;
  std::string text;
  return platform::reg_query_text(key.Handle(), "", &text) &&
         qel::utils::utf8_to_wstring(text).find(prog_id) != std::wstring::npos;
}

void notify_association_change() {
  platform::shell_change_notify(platform::shcne_assocchanged, platform::shcnf_idlist, nullptr, nullptr);
  platform::shell_change_notify(platform::shcne_updateimage, platform::shcnf_dword, nullptr, nullptr);
}

// The Windows pair of RegSetValueW (a subkey's default value) and
// RegSetValueExW (a named value), both with the same text.
void set_both_forms(RegEdit& key, const std::wstring& name, const std::wstring& value) {
  // For the name "Progid" this fills the default value of the subkey "Progid" and the value
  // "Progid" of the key itself. Removal has to clear both.
  RegEdit(key.Root(), key.Subkey() + L"\\" + name, true).SetString(L"", value);
  key.SetString(name, value);
}

// Open, else create; false when neither works. (Windows code writes a
// default value twice, through RegSetValueW and RegSetValueExW: one slot.)
bool write_default(platform::reg_key root, const std::wstring& path, const std::wstring& value) {
  RegEdit key(root, path, true);
  // The comma drops SetString's result: true means the key is open, not that the value was
  // written.
  return key.IsOpen() && (key.SetString(L"", value), true);
}

// An extension's class: written unless it already names the ProgID.
bool point_extension(platform::reg_key root, const std::wstring& path, const std::wstring& prog_id) {
  // Opened without asking for creation, so an existing class is looked at before anything is
  // written; a missing one goes to write_default.
  RegEdit key(root, path);
  if (key.IsOpen()) {
    if (!names_prog_id(key, prog_id)) key.SetString(L"", prog_id);
    return true;
  }
  return write_default(root, path, prog_id);
}

// A FileExts key: "Progid" in both forms unless its default value names it.
bool point_explorer_choice(const std::wstring& path, const std::wstring& prog_id) {
  RegEdit key(reg_current_user, path, true);
  if (!key.IsOpen()) return false;
  if (!names_prog_id(key, prog_id)) set_both_forms(key, L"Progid", prog_id);
  return true;
}

void clear_default(platform::reg_key root, const std::wstring& path, const std::wstring& prog_id) {
  RegEdit key(root, path);
  // Empties the default value but keeps the key, so its other values and subkeys stay.
  if (names_prog_id(key, prog_id)) platform::reg_set_value(key.Handle(), "", platform::reg_sz, nullptr, 0);
}

}  // namespace

const std::vector<file_association_row>& file_association_table() {
  // Built once, on the first call, and shared by later callers.
  static const std::vector<file_association_row> rows = [] {
    const wchar_t* extensions[] = {L"VLX",  L"3GP",  L"ASF",   L"AVI",   L"DVIX",  L"DV",   L"FLV",
                                   L"F4V",  L"M1V",  L"M2V",   L"M2TS",  L"MKV",   L"MOV",  L"MP2",
                                   L"MP4",  L"MPEG", L"MPEG1", L"MPEG2", L"MPEG4", L"MPG",  L"MTS",
                                   L"MTV",  L"MXF",  L"M4V",   L"OGG",   L"OGM",   L"OGX",  L"OGV",
                                   L"TS",   L"VOB",  L"VRO",   L"SWF",   L"WMV",   L"RMVB", L"RM"};
    std::vector<file_association_row> table;
    for (const wchar_t* extension : extensions) {
      const std::wstring low = lower(extension);
      table.push_back({L"." + std::wstring(extension), L"VudedUvizi." + low, L"媒体文件(." + low + L")"});
    }
    // Row 0 is VLX, so that extension must stay first in the list above.
    table[0].description = L"Velor媒体文件(.vlx)";
    return table;
  }();
  return rows;
}

std::vector<std::wstring> association_list_items(const std::wstring& list) {
  std::vector<std::wstring> items;
  size_t at = 0;
  while (at < list.size()) {
    const size_t comma = list.find(L',', at);
    if (comma == std::wstring::npos) {
      items.push_back(list.substr(at));
      break;
    }
    // Example: ".avi,,.mkv" gives only ".avi", since the second comma sits right where the next
    // item should start. A trailing comma, as in ".avi,", adds no item.
    if (comma == at) break;
    items.push_back(list.substr(at, comma - at));
    at = comma + 1;
  }
  return items;
}

std::string associate_file_types(const std::wstring& list) {
  // The path is kept whole, with its '/' (there is no '\' form of it here).
  const std::wstring exe = qel::utils::utf8_to_wstring(platform::module_file_name());
  // The desktop follows once, after the registry is written once.
  platform::shell_notify_batch notify_once;
  // Declared after notify_once, so it is destroyed first: the registry comes before the desktop on
  // the way out too.
  platform::reg_batch write_once;
  // An empty list yields no items, so the loop further down does nothing in this case.
  if (list.empty()) {
    for (const file_association_row& row : file_association_table())
      associate_file_type(row.extension, exe, row.prog_id, row.description);
  }
  for (const std::wstring& item : association_list_items(list))
    for (const file_association_row& row : file_association_table())
      if (equal_ignoring_case(item, row.extension)) associate_file_type(row.extension, exe, row.prog_id, row.description);
  // The batch is finished by hand to learn its result. On failure the notifications are still
  // finished, but their own message gives way to the registry's. A code other than disk full is
  // reported as access denied.
  if (const long written = write_once.finish(); written != platform::reg_success) {
    notify_once.finish();
    return "the registry store in " + platform::registry_folder() + " could not be written: " +
           (written == platform::reg_disk_full ? "the disk is full" : "access denied");
  }
  return notify_once.finish();
}

void associate_file_type(const std::wstring& extension, const std::wstring& exe, const std::wstring& prog_id,
                         const std::wstring& description) {
  write_prog_id_keys(exe, prog_id, description);
  set_extension_prog_id(extension, prog_id);
}

void write_prog_id_keys(const std::wstring& exe, const std::wstring& prog_id, const std::wstring& description) {
  // For "/opt/my app/player" the command is "/opt/my app/player" "%1", quoted so that blanks do
  // not split it; "%1" is where the opened file goes. The ",0" of the icon text picks the first
  // icon.
  const std::wstring command = L"\"" + exe + L"\" \"%1\"", icon = exe + L",0";
  for (const auto& [root, base] : {std::pair{reg_classes_root, prog_id}, std::pair{reg_local_machine, kMachineClasses + prog_id}}) {
    // The deepest key is made first; its parents come into being with it, as in the Windows
    // registry, and the next two lines can simply open them.
    if (!write_default(root, base + L"\\Shell\\Open\\Command", command)) return;
    RegEdit(root, base + L"\\Shell\\Open").SetString(L"", kMenuCaption);
    RegEdit(root, base).SetString(L"", description);
    if (!write_default(root, base + L"\\DefaultIcon", icon)) return;
  }
  notify_association_change();
}

void set_extension_prog_id(const std::wstring& extension, const std::wstring& prog_id) {
  // The steps run from the classes root to the current user's choice, and the first key that
  // cannot be made ends them, without the notification below.
  if (!point_extension(reg_classes_root, extension, prog_id)) return;
  if (!point_extension(reg_local_machine, kMachineClasses + extension, prog_id)) return;
  // Clears an earlier choice, perhaps of another program, before the next line makes the key anew.
  RegEdit::DeleteTree(reg_current_user, kFileExts + extension + L"\\UserChoice");
  if (!point_explorer_choice(kFileExts + extension + L"\\UserChoice", prog_id)) return;
  if (!point_explorer_choice(kFileExts + extension, prog_id)) return;
  notify_association_change();
}

void remove_file_associations(bool delete_prog_ids) {
  // The desktop follows once, after the registry is written once.
  platform::shell_notify_batch notify_once;
  platform::reg_batch write_once;
  for (const file_association_row& row : file_association_table())
    remove_extension_association(row.extension, row.prog_id, delete_prog_ids);
}

void remove_extension_association(const std::wstring& extension, const std::wstring& prog_id, bool delete_prog_id) {
  // The desktop must hear of a deleted ProgID even when the extension was
  // released before (and the rest below stops early).
  if (delete_prog_id && RegEdit::DeleteTree(reg_classes_root, prog_id)) notify_association_change();
  {
    RegEdit key(reg_classes_root, extension);
    // A class that exists but does not name the ProgID ends the work here. A missing class does
    // not, as the other places may still hold entries.
    if (key.IsOpen() && !names_prog_id(key, prog_id)) return;
  }
  clear_default(reg_classes_root, extension, prog_id);
  clear_default(reg_local_machine, kMachineClasses + extension, prog_id);
  {
    RegEdit key(reg_current_user, kFileExts + extension);
    // Only a key whose default value names the ProgID gets both forms emptied; the named value is
    // then deleted in either case.
    if (names_prog_id(key, prog_id)) set_both_forms(key, L"Progid", L"");
    if (key.IsOpen()) key.DeleteValue(L"Progid");
  }
  RegEdit::DeleteTree(reg_current_user, kFileExts + extension + L"\\UserChoice");
  // Removes the subkey form of "Progid"; the named value was deleted above.
  RegEdit::DeleteTree(reg_current_user, kFileExts + extension + L"\\Progid");
  notify_association_change();
}
