/*
 * Ties an open registry key to an object's lifetime and converts between wide strings and the
 * registry layer's UTF-8 names and little-endian UTF-16 value bytes. Constructors do not report a
 * failed open; the caller learns of it from IsOpen or from the first operation that fails. Text
 * reads share one helper with a fixed-size buffer. Listing and tree deletion work with paths
 * joined from a root key, opening each subkey for a short time and closing it again.
 */
#include "services/reg_edit.h"

#include "commons/text_convert.h"

#include <cstring>

namespace {

const uint32_t string_buffer_bytes = 1000;
const uint32_t uninstall_buffer_bytes = 2000;
const size_t max_key_name_units = 255;
const size_t max_path_units = 259;

std::string name_of(const std::wstring& text) { return qel::utils::wstring_to_utf8(text); }

// Length in UTF-16 units, the measure of the registry's name limits.
size_t units_of(const std::string& name) { return qel::utils::utf8_to_utf16(name).size(); }

// Text up to the first null of little-endian UTF-16 bytes.
std::wstring text_of(const uint8_t* bytes, uint32_t size) {
  std::u16string text;
  // The bound drops an odd last byte: the bytes 41 00 42 give just "A".
  for (uint32_t i = 0; i + 1 < size; i += 2) {
    const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return qel::utils::utf16_to_wstring(text);
}

bool read_string(platform::reg_key key, const std::string& name, uint32_t buffer_bytes,
                 std::wstring& out) {
  // The last unit of the zeroed buffer is kept for the terminator.
  std::vector<uint8_t> buffer(buffer_bytes, 0);
  // A buffer of 1000 bytes offers 998 to the query, room for 499 UTF-16 units.
  uint32_t type = 0, size = buffer_bytes - 2;
  if (platform::reg_query_value(key, name, &type, buffer.data(), &size) != platform::reg_success ||
      type != platform::reg_sz)
    return false;
  out = text_of(buffer.data(), size);
  return true;
}

}  // namespace

RegEdit::RegEdit(platform::reg_key root, const std::wstring& subkey)
    : RegEdit(root, subkey, Access{platform::reg_key_all_access}) {}

// Wrapping the rights in Access keeps this overload apart from the one taking a bool, to which a
// bare number would convert.
RegEdit::RegEdit(platform::reg_key root, const std::wstring& subkey, Access access)
    : root_(root), subkey_(subkey) {
  platform::reg_open_key(root, name_of(subkey), access.rights, &key_);
}

RegEdit::RegEdit(platform::reg_key root, const std::wstring& subkey, bool create)
    : root_(root), subkey_(subkey) {
  if (create)
    platform::reg_create_key(root, name_of(subkey), platform::reg_key_write, &key_);
  else
    platform::reg_open_key(root, name_of(subkey), platform::reg_key_all_access, &key_);
}

RegEdit::~RegEdit() {
  if (key_) platform::reg_close_key(key_);
}

bool RegEdit::QueryDword(const std::wstring& name, uint32_t& out) {
  uint8_t bytes[4] = {0, 0, 0, 0};
  uint32_t type = 0, size = sizeof bytes;
  if (platform::reg_query_value(key_, name_of(name), &type, bytes, &size) != platform::reg_success ||
      type != platform::reg_dword)
    return false;
  // Written only after both checks, so a default the caller put in out survives a failed read.
  std::memcpy(&out, bytes, sizeof out);
  return true;
}

uint32_t RegEdit::GetDword(const std::wstring& name) {
  // Zeroed because a stored value may be shorter than four bytes: a single byte 07 then reads as 7
  // on a little-endian machine.
  uint8_t bytes[4] = {0, 0, 0, 0};
  uint32_t size = sizeof bytes;
  if (platform::reg_query_value(key_, name_of(name), nullptr, bytes, &size) != platform::reg_success)
    return 0;
  uint32_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

bool RegEdit::SetDword(const std::wstring& name, uint32_t value) {
  uint8_t bytes[4];
  std::memcpy(bytes, &value, sizeof bytes);
  return platform::reg_set_value(key_, name_of(name), platform::reg_dword, bytes, sizeof bytes) ==
         platform::reg_success;
}

bool RegEdit::QueryString(const std::wstring& name, std::wstring& out) {
  return read_string(key_, name_of(name), string_buffer_bytes, out);
}

std::wstring RegEdit::GetString(const std::wstring& name) {
  std::wstring text;
  return read_string(key_, name_of(name), string_buffer_bytes, text) ? text : std::wstring();
}

bool RegEdit::SetString(const std::wstring& name, const std::wstring& value) {
  const std::u16string text = qel::utils::wstring_to_utf16(value);
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() * 2);
  // Low byte first, the order text_of reads back: the unit 20AC is stored as AC 20.
  for (char16_t unit : text) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return platform::reg_set_value(key_, name_of(name), platform::reg_sz, bytes.data(),
                                 static_cast<uint32_t>(bytes.size())) == platform::reg_success;
}

long RegEdit::DeleteValue(const std::wstring& name) {
  return platform::reg_delete_value(key_, name_of(name));
}

long RegEdit::DeleteKey(const std::wstring& subkey) {
  return platform::reg_delete_key(key_, name_of(subkey));
}

uint32_t RegEdit::ListUninstallEntries(std::vector<std::pair<std::wstring, std::wstring>>& out) {
  uint32_t subkeys = 0;
  const long result = platform::reg_query_info_key(key_, &subkeys, nullptr);
  // A failure code and a subkey count share the return type, so the number alone does not tell
  // them apart.
  if (result != platform::reg_success || subkeys == 0) return static_cast<uint32_t>(result);
  const std::string base = name_of(subkey_);
  for (uint32_t index = 0; index < subkeys; ++index) {
    std::string name;
    if (platform::reg_enum_key(key_, index, &name) != platform::reg_success ||
        units_of(name) > max_key_name_units)
      continue;
    const std::string path = base + "\\" + name;
    // The separator counts too: a base of 50 units leaves 204 for the name.
    if (units_of(path) > max_key_name_units) continue;  // the joined path must fit 256 units
    platform::reg_key entry = 0;
    if (platform::reg_open_key(root_, path, platform::reg_key_all_access, &entry) !=
        platform::reg_success)
      continue;
    std::wstring display_name, display_version;
    // Pairs are appended, so whatever out already held stays in front of them.
    if (read_string(entry, "DisplayName", uninstall_buffer_bytes, display_name) &&
        read_string(entry, "DisplayVersion", uninstall_buffer_bytes, display_version))
      out.emplace_back(display_name, display_version);
    platform::reg_close_key(entry);
  }
  // Counts the skipped subkeys as well, so it can be larger than the number of pairs added.
  return subkeys;
}

namespace {

// Tries a plain delete first, which settles a key without subkeys in one call. Otherwise it opens
// the key, removes the children depth first and deletes the emptied key. There is no rollback:
// children deleted before a failure stay deleted.
bool delete_tree(platform::reg_key root, std::string path) {
  // Tested again at each level, so a tree whose own path fits still fails when a child's joined
  // path exceeds 259 units.
  if (path.empty() || units_of(path) > max_path_units) return false;
  if (platform::reg_delete_key(root, path) == platform::reg_success) return true;
  platform::reg_key key = 0;
  if (platform::reg_open_key(root, path, platform::reg_key_read, &key) != platform::reg_success)
    return false;
  if (path.empty() || path.back() != '\\') path.push_back('\\');
  std::string name;
  // With no child to remove, the refused delete above had another cause, and repeating it would
  // not help.
  if (platform::reg_enum_key(key, 0, &name) != platform::reg_success) {
    platform::reg_close_key(key);
    return false;
  }
  do {
    // Index 0 is asked for each time because a deletion moves the remaining children down. The
    // break is essential: a child that cannot be deleted would otherwise come up at index 0 for
    // ever.
    if (!delete_tree(root, path + name)) break;
  } while (platform::reg_enum_key(key, 0, &name) == platform::reg_success);
  platform::reg_close_key(key);
  // After a break the remaining children make this delete fail, which is how a partial failure
  // reaches the caller as false.
  return platform::reg_delete_key(root, path) == platform::reg_success;
}

}  // namespace

bool RegEdit::DeleteTree(platform::reg_key root, const std::wstring& path) {
  return delete_tree(root, name_of(path));
}

ReadRegEdit::ReadRegEdit(platform::reg_key root, const std::wstring& subkey)
    : RegEdit(root, subkey, Access{platform::reg_key_read}) {}
