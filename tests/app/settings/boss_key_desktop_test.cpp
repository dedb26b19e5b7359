// The boss key of the settings reaches the registered window as WM_HOTKEY
// with the id the store keeps; a new boss key replaces the old one, an empty
// one keeps it, and one of modifiers only registers nothing.
#include "app/settings/setting_cfg.h"
#include "platform/window/message_sink.h"
#include "tests/support/eventually.h"
#include "tests/support/keyboard.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

class BossKey : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::register_message_sink(window_, [this](const platform::message& m) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (m.id == platform::wm::hot_key) ids_.push_back(m.wparam);
    }));
  }
  void TearDown() override { platform::unregister_message_sink(window_); }

  // Presses the keys, then waits until `count` hot keys have arrived in all.
  std::vector<uintptr_t> press_until(const std::string& keys, size_t count) {
    EXPECT_TRUE(velor_test::press_keys(keys));
    EXPECT_TRUE(velor_test::eventually([&] {
      std::lock_guard<std::mutex> lock(mutex_);
      return ids_.size() >= count;
    }));
    std::lock_guard<std::mutex> lock(mutex_);
    return ids_;
  }

  velor_test::Temp_Folder dir_;
  velor_test::Scoped_Env data_{"XDG_DATA_HOME", dir_.path()};
  velor_test::Scoped_Env registry_{"VELOR_REGISTRY_DIR", dir_ / "registry"};
  const platform::window_id window_ = (platform::window_id{0x5E} << 48) | 1;
  std::mutex mutex_;
  std::vector<uintptr_t> ids_;
};

TEST_F(BossKey, RegistersReplacesAndKeeps) {
  CVLSettingCfg cfg;
  cfg.RegisterHotKeys(0);
  EXPECT_EQ(cfg.HotKeyBossValue, 0) << "no window, nothing done";

  cfg.RegisterHotKeys(window_);  // the default Alt+A
  EXPECT_EQ(cfg.HotKeyBossValue, 0x1141);
  EXPECT_EQ(press_until("alt+a", 1), (std::vector<uintptr_t>{0x1141}));

  cfg.HotKeyBoss = "66+17";  // Ctrl+B, written key first
  cfg.RegisterHotKeys(window_);
  EXPECT_EQ(cfg.HotKeyBossValue, 0x1142);
  EXPECT_EQ(press_until("alt+a ctrl+b", 2), (std::vector<uintptr_t>{0x1141, 0x1142}));

  cfg.HotKeyBoss = "";  // nothing changes
  cfg.RegisterHotKeys(window_);
  EXPECT_EQ(cfg.HotKeyBossValue, 0x1142);
  EXPECT_EQ(press_until("ctrl+b", 3).back(), 0x1142u);

  cfg.HotKeyBoss = "17+18";  // modifiers only: the old key goes, no key comes
  cfg.RegisterHotKeys(window_);
  EXPECT_EQ(cfg.HotKeyBossValue, 0x1100);
  cfg.HotKeyBoss = "18+67";
  cfg.RegisterHotKeys(window_);
  EXPECT_EQ(cfg.HotKeyBossValue, 0x1143);
  EXPECT_EQ(press_until("ctrl+b a alt+c", 4), (std::vector<uintptr_t>{0x1141, 0x1142, 0x1142, 0x1143}));
}

}  // namespace
