// The settings store's hot keys: their text form, key codes and the boss key.
#include "app/settings/setting_cfg.h"

#include "app/settings/hot_key_piece.h"
#include "platform/window/hot_key.h"

namespace {

constexpr int kShift = 16, kCtrl = 17, kAlt = 18;
constexpr int kBossIdBase = 0x1100;

}  // namespace

// With an empty delimiter the loop does not run, since find would match at start for ever; the
// whole text is then one piece. "18+" gives "18" and an empty piece.
int CVLSettingCfg::SplitHotKey(const std::string& text, const std::string& delimiter,
                               std::vector<std::string>& pieces) {
  pieces.clear();
  size_t start = 0;
  for (size_t at; !delimiter.empty() && (at = text.find(delimiter, start)) != std::string::npos;
       start = at + delimiter.size())
    pieces.push_back(text.substr(start, at - start));
  pieces.push_back(text.substr(start));
  return static_cast<int>(pieces.size());
}

// Modifiers become high bits above the key's low byte: "18+65" is 0x4000 + 65 = 0x4041, the same
// sum CVLHotKeyApp::KeyCode gives for Alt+A. Pieces that are no key add 0.
int CVLSettingCfg::HotKeyCode(const std::string& hot_key) {
  std::vector<std::string> pieces;
  SplitHotKey(hot_key, "+", pieces);
  int code = 0;
  for (const std::string& piece : pieces) {
    const int n = velor::HotKeyPieceNumber(piece);
    code += n == kCtrl ? 0x1000 : n == kShift ? 0x2000 : n == kAlt ? 0x4000 : n;
  }
  return code;
}

void CVLSettingCfg::RegisterHotKeys(platform::window_id window) {
  if (!window || HotKeyBoss.empty()) return;
  std::vector<std::string> pieces;
  uint32_t modifiers = 0;
  int key = 0;
  // A single piece is the key itself, even when it is a modifier's code; among several, the last
  // piece that is no modifier becomes the key.
  if (SplitHotKey(HotKeyBoss, "+", pieces) == 1) {
    key = velor::HotKeyPieceNumber(pieces[0]);
  } else {
    for (const std::string& piece : pieces) {
      const int n = velor::HotKeyPieceNumber(piece);
      if (n == kCtrl)
        modifiers |= platform::mod_control;
      else if (n == kShift)
        modifiers |= platform::mod_shift;
      else if (n == kAlt)
        modifiers |= platform::mod_alt;
      else
        key = n;
    }
  }
  // The old id must be released before HotKeyBossValue is overwritten, as the id depends on the
  // key: 65 gives 0x1141.
  if (HotKeyBossValue != 0) platform::unregister_hot_key(window, HotKeyBossValue);
  HotKeyBossValue = kBossIdBase + key;
  // Not reported when it fails (another program holds the keys, or they
  // are modifiers only): the id is kept all the same.
  if (key > 0) platform::register_hot_key(window, HotKeyBossValue, modifiers, static_cast<uint32_t>(key));
}
