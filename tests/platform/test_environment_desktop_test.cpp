// The desktop test environment that test.sh provides: a display and a sound
// server; no session bus is looked for.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <cstdio>
#include <cstdlib>
#include <string>

TEST(TestEnvironment, DisplayAnswers) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  EXPECT_EQ(screen->width_in_pixels, 1280);
  EXPECT_EQ(screen->height_in_pixels, 720);
  xcb_disconnect(c);
}

TEST(TestEnvironment, SoundServerHasNullSink) {
  ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr);
  FILE* p = popen("pactl list short sinks 2>/dev/null", "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  EXPECT_NE(out.find("nullsink"), std::string::npos) << out;
}

// No program looks for a session bus: with an address set, the D-Bus library
// behind Qt never forks a helper from it to find one.
TEST(TestEnvironment, TheSessionBusAddressIsSet) {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(std::string(address).rfind("unix:path=", 0), 0u) << address;
}
