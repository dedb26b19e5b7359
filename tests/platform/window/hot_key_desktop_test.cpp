// Global hot keys: a combination grabbed on the root window reaches its
// window whichever window has the focus, with or without Caps Lock, and only
// with exactly its modifiers; what cannot be grabbed is refused.
#include "platform/window/hot_key.h"
#include "platform/window/message_sink.h"
#include "tests/platform/window/window_test_support.h"
#include "tests/support/keyboard.h"
#include "tests/support/x_client.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using window_test::recorder;

void press(const std::string& keys) { ASSERT_TRUE(velor_test::press_keys(keys)) << keys; }

class HotKey : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::register_message_sink(window_, [this](const platform::message& m) { got_.add(m); }));
    // A stranger's window has the focus.
    ASSERT_TRUE(other_.ok());
    const xcb_window_t focus = other_.create_window(200, 100);
    xcb_set_input_focus(other_.c(), XCB_INPUT_FOCUS_POINTER_ROOT, focus, XCB_CURRENT_TIME);
    other_.sync();
  }
  void TearDown() override { platform::unregister_message_sink(window_); }

  // The ids of the hot-key messages so far, in order.
  std::vector<uintptr_t> ids() {
    std::vector<uintptr_t> out;
    for (const auto& e : got_.entries())
      if (e.msg.id == platform::wm::hot_key) out.push_back(e.msg.wparam);
    return out;
  }
  bool wait_ids(size_t n) {
    return got_.wait_until([n](const std::vector<recorder::entry>& all) { return all.size() >= n; });
  }

  const platform::window_id window_ = (platform::window_id{0x5D} << 48) | 1;
  recorder got_;
  velor_test::x_client other_;
};

TEST_F(HotKey, ReachesItsWindowWhateverHasTheFocus) {
  ASSERT_TRUE(platform::register_hot_key(window_, 0x1141, platform::mod_alt, 'A'));
  ASSERT_TRUE(platform::register_hot_key(window_, 0x1142, platform::mod_control | platform::mod_shift, 'B'));
  press("alt+a");
  ASSERT_TRUE(wait_ids(1));
  const platform::message first = got_.entries()[0].msg;
  EXPECT_EQ(first.id, platform::wm::hot_key);
  EXPECT_EQ(first.wparam, 0x1141u);
  EXPECT_EQ(first.lparam, static_cast<intptr_t>(platform::mod_alt | 'A' << 16));
  // Other modifiers, or none, are not the hot key; Caps Lock does not matter.
  press("a ctrl+a alt+shift+a b ctrl+b");
  press("Caps_Lock alt+a Caps_Lock");
  press("ctrl+shift+b");
  ASSERT_TRUE(wait_ids(3));
  EXPECT_EQ(ids(), (std::vector<uintptr_t>{0x1141, 0x1141, 0x1142}));

  // Once unregistered, the key is the focused window's again.
  ASSERT_TRUE(platform::unregister_hot_key(window_, 0x1141));
  EXPECT_FALSE(platform::unregister_hot_key(window_, 0x1141));
  press("alt+a ctrl+shift+b");
  ASSERT_TRUE(wait_ids(4));
  EXPECT_EQ(ids().back(), 0x1142u);
  EXPECT_EQ(ids().size(), 4u);
  EXPECT_TRUE(platform::unregister_hot_key(window_, 0x1142));
}

TEST_F(HotKey, WhatCannotBeGrabbedIsRefused) {
  EXPECT_FALSE(platform::register_hot_key(window_, 1, platform::mod_alt, 0)) << "key 0 would grab every key";
  EXPECT_FALSE(platform::register_hot_key(0, 1, platform::mod_alt, 'A'));
  EXPECT_FALSE(platform::register_hot_key(window_, 1, 0, 255)) << "no key makes it";
  ASSERT_TRUE(platform::register_hot_key(window_, 1, platform::mod_alt, 'A'));
  EXPECT_FALSE(platform::register_hot_key(window_, 1, platform::mod_alt, 'C')) << "the id is taken";
  EXPECT_FALSE(platform::register_hot_key(window_, 2, platform::mod_alt, 'A')) << "the combination is taken";
  // Another client holds Alt+D.
  other_.grab_key(XK_d, XCB_MOD_MASK_1);
  EXPECT_FALSE(platform::register_hot_key(window_, 3, platform::mod_alt, 'D'));
  // A bare modifier can be a hot key of its own.
  EXPECT_TRUE(platform::register_hot_key(window_, 4, 0, 18));
  EXPECT_TRUE(platform::unregister_hot_key(window_, 1));
  EXPECT_TRUE(platform::unregister_hot_key(window_, 4));
}

}  // namespace
