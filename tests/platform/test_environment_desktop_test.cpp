// The desktop test environment that test.sh provides: a display, a sound
// server and a session bus.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// A desktop session has its bus: without one the D-Bus library behind Qt
// forks a helper from the player to look for one.
TEST(TestEnvironment, SessionBusListens) {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_NE(address, nullptr);
  const std::string text = address;
  const std::string prefix = "unix:path=";
  ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
  const std::string path = text.substr(prefix.size(), text.find(',') - prefix.size());
  sockaddr_un where{};
  where.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof where.sun_path) << path;
  std::memcpy(where.sun_path, path.data(), path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where), 0) << path;
  close(fd);
}
