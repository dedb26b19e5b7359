// The capture's text (modifiers always Shift, Ctrl, Alt) and the conflict rule.
#include "app/dialogs/setting_panel.h"

#include <gtest/gtest.h>

namespace {

TEST(HotKeyCapture, ModifiersInTheirOrderThenTheKeysName) {
  const struct {
    Qt::KeyboardModifiers modifiers;
    int key;
    const char* text;
  } cases[] = {
      {Qt::ControlModifier | Qt::ShiftModifier, 116, "Shift+Ctrl+F5"},
      {Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier, 65, "Shift+Ctrl+Alt+A"},
      {Qt::NoModifier, 32, "Space"},
      {Qt::AltModifier, 39, "Alt+→"},
      {Qt::AltModifier, 91, "Alt+"},  // a key without a name keeps the modifiers
      {Qt::AltModifier, 18, ""},      // Alt alone records nothing
      {Qt::ShiftModifier, 16, ""},
      {Qt::NoModifier, 27, "Esc"},
  };
  for (const auto& c : cases) EXPECT_EQ(HotKeyCaptureText(c.modifiers, c.key), QString::fromUtf8(c.text)) << c.text;
}

TEST(HotKeyCapture, EveryTextMustDifferEmptyOnesToo) {
  EXPECT_TRUE(HotKeyTextsDiffer({"Space", "→", "←", "↑", "↓", "Alt+←", "Alt+→", "Alt+A"}));
  EXPECT_FALSE(HotKeyTextsDiffer({"Space", "→", "←", "↑", "↓", "Alt+←", "Alt+→", "Space"}));
  EXPECT_FALSE(HotKeyTextsDiffer({"", "→", "←", "↑", "↓", "Alt+←", "", "Alt+A"}));
  EXPECT_TRUE(HotKeyTextsDiffer({"", "→", "←", "↑", "↓", "Alt+←", "Alt+→", "Alt+A"}));
}

}  // namespace
