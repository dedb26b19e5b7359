#pragma once
// A per-user registry store with the call shapes and result codes of the
// Windows registry (RegOpenKeyExW, RegQueryValueExW, ...). Each root is one
// JSON file in $VELOR_REGISTRY_DIR, else $XDG_CONFIG_HOME/velor/registry/
// (~/.config/velor/registry/). Every write re-reads the file under an flock and
// replaces it atomically, so concurrent processes never lose each other's
// changes and a crash mid-write keeps the previous file. A file that cannot be
// read (not parsed, too large, shut to its owner) reads as empty and is left
// alone until the next write, which keeps it beside the new file
// (platform/files/regular_file.h, replace_damaged_file).
//
// Key and value names are UTF-8 and compared without regard to ASCII letter
// case; key paths use '\' between their parts. Value data are bytes as given:
// string values are UTF-16 code units, so their byte counts are twice the units.
#include <cstdint>
#include <string>

namespace platform {

// An open key (HKEY); 0 = none.
using reg_key = uint64_t;

// Predefined roots (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE);
// the local-machine root is kept per user.
constexpr reg_key reg_classes_root = 0x80000000u;
constexpr reg_key reg_current_user = 0x80000001u;
constexpr reg_key reg_local_machine = 0x80000002u;

// Value types (REG_*).
constexpr uint32_t reg_none = 0;
constexpr uint32_t reg_sz = 1;
constexpr uint32_t reg_expand_sz = 2;
constexpr uint32_t reg_binary = 3;
constexpr uint32_t reg_dword = 4;
constexpr uint32_t reg_multi_sz = 7;

// Access rights (KEY_*).
constexpr uint32_t reg_query_value_right = 0x0001;
constexpr uint32_t reg_set_value_right = 0x0002;
constexpr uint32_t reg_create_sub_key_right = 0x0004;
constexpr uint32_t reg_enumerate_sub_keys_right = 0x0008;
constexpr uint32_t reg_key_read = 0x20019;
constexpr uint32_t reg_key_write = 0x20006;
constexpr uint32_t reg_key_all_access = 0xF003F;

// Result codes (Windows error numbers).
constexpr long reg_success = 0;
constexpr long reg_file_not_found = 2;
constexpr long reg_access_denied = 5;
constexpr long reg_invalid_handle = 6;
constexpr long reg_invalid_parameter = 87;
constexpr long reg_disk_full = 112;
constexpr long reg_more_data = 234;
constexpr long reg_no_more_items = 259;

// RegOpenKeyExW: 2 when the key does not exist.
long reg_open_key(reg_key parent, const std::string& subkey, uint32_t access, reg_key* out);
// RegCreateKeyExW: opens the key, creating it and its missing parents;
// *created (optional) tells whether it was new.
long reg_create_key(reg_key parent, const std::string& subkey, uint32_t access, reg_key* out,
                    bool* created = nullptr);
// RegCloseKey; closing a root is a no-op.
long reg_close_key(reg_key key);

// RegQueryValueExW. With data null only *size (and *type) are filled. When
// *size is below the value's length, *size gets that length and the result is
// 234. type, data and size may each be null (data needs size).
long reg_query_value(reg_key key, const std::string& name, uint32_t* type, uint8_t* data,
                     uint32_t* size);
// RegSetValueExW: stores exactly size bytes of data under that type.
long reg_set_value(reg_key key, const std::string& name, uint32_t type, const uint8_t* data,
                   uint32_t size);
// RegDeleteValueW: 2 when missing.
long reg_delete_value(reg_key key, const std::string& name);
// RegDeleteKeyW: 2 when missing, 5 when it still has subkeys.
long reg_delete_key(reg_key parent, const std::string& subkey);

// RegEnumKeyExW / RegEnumValueW: 259 past the last entry.
long reg_enum_key(reg_key key, uint32_t index, std::string* name);
long reg_enum_value(reg_key key, uint32_t index, std::string* name, uint32_t* type);
// RegQueryInfoKeyW: numbers of subkeys and values (each optional).
long reg_query_info_key(reg_key key, uint32_t* subkeys, uint32_t* values);

// Folder that holds the root files (for tests and diagnostics).
std::string registry_folder();

// While one lives on the thread, each root file is read once, the thread's
// writes to the store stay in memory (its reads see them) and each changed
// root file is written once,
// when the last one ends, merged with what other processes changed in the
// meantime. Many small writes (a file association is some twenty values)
// then cost one file replacement instead of one each.
class reg_batch {
 public:
  reg_batch();
  // Ends the batch unless finish() did.
  ~reg_batch();
  reg_batch(const reg_batch&) = delete;
  reg_batch& operator=(const reg_batch&) = delete;
  // Ends the batch now: the outermost one writes the changed roots. The
  // first failure of that (5 denied, 112 full), else 0.
  long finish();

 private:
  bool finished_ = false;
};

}  // namespace platform
