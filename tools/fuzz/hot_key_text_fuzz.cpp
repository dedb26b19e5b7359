// Hot-key strings as a hand-edited or damaged settings file may hold them,
// and the texts the settings panel reads back. A shown text read back gives
// the stored string again (the keypad plus excepted: its name holds the "+").
#include "app/settings/hot_key_piece.h"
#include "app/settings/key_name_table.h"
#include "app/settings/setting_cfg.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

bool names_keypad_plus(const std::string& stored) {
  std::vector<std::string> pieces;
  CVLSettingCfg::SplitHotKey(stored, "+", pieces);
  for (const std::string& piece : pieces)
    if (velor::HotKeyPieceNumber(piece) == 107) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // As stored.
  const int code = CVLSettingCfg::HotKeyCode(bytes);
  if (code < 0) __builtin_trap();
  const QString shown = HotKeyDisplayText(bytes);
  if (!shown.isEmpty() && HotKeyDisplayText(HotKeyFromText(shown)) != shown && !names_keypad_plus(bytes))
    __builtin_trap();

  // As shown.
  const std::string stored = HotKeyFromText(QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size())));
  if (!stored.empty() && !names_keypad_plus(stored)) {
    if (HotKeyFromText(HotKeyDisplayText(stored)) != stored) __builtin_trap();
  }
  return 0;
}
