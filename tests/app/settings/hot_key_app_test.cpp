// The keyboard hook's key codes and its one installation.
#include "app/settings/hot_key_app.h"
#include "app/settings/setting_cfg.h"
#include "tests/app/support/qt_app.h"

#include <gtest/gtest.h>

namespace {

TEST(HotKeyApp, KeyCodesAddTheModifierBitsAndModifiersAloneGiveNone) {
  struct row {
    int vk;
    Qt::KeyboardModifiers modifiers;
    int expected;
  } rows[] = {
      {32, Qt::NoModifier, 32},
      {39, Qt::ControlModifier, 0x1000 + 39},
      {37, Qt::AltModifier, 0x4000 + 37},
      {65, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 0x7000 + 65},
      {13, Qt::KeypadModifier, 13},  // keypad Enter is Enter
      {17, Qt::ControlModifier, 0},  // Ctrl alone
      {16, Qt::ShiftModifier, 0},
      {18, Qt::AltModifier, 0},
      {0, Qt::AltModifier, 0},  // a key without a virtual key
  };
  for (const row& r : rows) EXPECT_EQ(CVLHotKeyApp::KeyCode(r.vk, r.modifiers), r.expected) << r.vk;
  // The hook's codes are the settings store's codes of the same keys.
  EXPECT_EQ(CVLHotKeyApp::KeyCode(39, Qt::AltModifier), CVLSettingCfg::HotKeyCode("18+39"));
  EXPECT_EQ(CVLHotKeyApp::KeyCode(65, Qt::ShiftModifier | Qt::ControlModifier),
            CVLSettingCfg::HotKeyCode("16+17+65"));
}

TEST(HotKeyApp, InstallsOnceAndUninstallsAlways) {
  CVLHotKeyApp& hook = CVLHotKeyApp::instance();
  EXPECT_TRUE(hook.Uninstall()) << "nothing installed is no failure";
  velor_test::qt_core_app();
  ASSERT_TRUE(hook.Install());
  EXPECT_FALSE(hook.Install()) << "a second hook";
  EXPECT_TRUE(hook.IsInstalled());
  EXPECT_TRUE(hook.Uninstall());
  EXPECT_FALSE(hook.IsInstalled());
  EXPECT_TRUE(hook.Install());
  EXPECT_TRUE(hook.Uninstall());
}

}  // namespace
