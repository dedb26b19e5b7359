#include "services/autostart.h"

#include "commons/text_convert.h"
#include "platform/folders/folders.h"
#include "platform/registry/registry.h"
#include "platform/shell/autostart_sync.h"
#include "services/reg_edit.h"

const wchar_t kAutostartValueName[] = L"VelorTesmo播放器";

namespace {

const char kRunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

}  // namespace

long set_autostart(bool enable) {
  // Windows always has the Run key; a fresh registry store does not, so it
  // is made rather than opened.
  platform::reg_key key = 0;
  if (const long error = platform::reg_create_key(platform::reg_current_user, kRunKey,
                                                  platform::reg_key_all_access, &key))
    return error;
  const std::string name = qel::utils::wstring_to_utf8(kAutostartValueName);
  if (enable) {
    // The whole path, however long: a cut one would start nothing.
    const std::u16string text = qel::utils::utf8_to_utf16("\"" + platform::module_file_name() + "\" -min");
    platform::reg_set_value(key, name, platform::reg_sz, reinterpret_cast<const uint8_t*>(text.data()),
                            static_cast<uint32_t>(text.size() * 2));
  } else {
    platform::reg_delete_value(key, name);
  }
  const long closed = platform::reg_close_key(key);
  if (const long error = platform::sync_autostart_entries()) return error;
  return closed;
}

std::wstring autostart_command() {
  return ReadRegEdit(platform::reg_current_user, qel::utils::utf8_to_wstring(kRunKey)).GetString(kAutostartValueName);
}
