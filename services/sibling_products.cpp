/*
 * Reads two text values that other programs keep under the current user's registry, both through
 * one helper that takes any value type as raw UTF-16 bytes. A failure at any step gives empty
 * text, so a caller cannot tell an absent value from an empty one.
 */
#include "services/sibling_products.h"

#include "commons/text_convert.h"
#include "platform/registry/registry.h"

#include <vector>

namespace {

// A value of any type read as UTF-16 text up to its first null or its end.
std::wstring read_text_value(const std::string& subkey, const std::string& name) {
  platform::reg_key key = 0;
  if (platform::reg_open_key(platform::reg_current_user, subkey, platform::reg_key_read, &key) !=
      platform::reg_success)
    return std::wstring();
  std::wstring text;
  uint8_t no_room = 0;
  uint32_t size = 0;
  // Offering zero bytes makes a value with data answer reg_more_data and put its length in size.
  if (platform::reg_query_value(key, name, nullptr, &no_room, &size) == platform::reg_more_data &&
      size != 0) {
    std::vector<uint8_t> data(size + 2, 0);  // one more character
    if (platform::reg_query_value(key, name, nullptr, data.data(), &size) == platform::reg_success) {
      std::u16string units;
      // size counts bytes, low byte first; an odd last byte is dropped, so 5 bytes give at most
      // two units.
      for (uint32_t i = 0; i + 1 < size; i += 2) {
        const char16_t unit = char16_t(data[i] | (data[i + 1] << 8));
        if (unit == 0) break;
        units += unit;
      }
      text = qel::utils::utf16_to_wstring(units);
    }
  }
  platform::reg_close_key(key);
  return text;
}

}  // namespace

std::wstring read_client_install_path() {
  return read_text_value("Software\\Velor\\VelorClient\\", "Path");
}

std::wstring read_accelerator_version() {
  return read_text_value("Software\\Velor\\eZoAcc\\", "version");
}
