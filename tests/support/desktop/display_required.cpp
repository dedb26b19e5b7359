// Linked into every desktop test program: without a reachable X display its
// tests would each wait for windows that never come, so the program stops
// before the first test with a message that says what is missing.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

namespace {

class display_required : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* name = std::getenv("DISPLAY");
    if (name && *name) {
      xcb_connection_t* c = xcb_connect(name, nullptr);
      const bool reached = !xcb_connection_has_error(c);
      xcb_disconnect(c);
      if (reached) return;
    }
    std::fprintf(stderr,
                 "desktop tests need an X display and a sound server: DISPLAY is %s%s%s. "
                 "Run them through ./test.sh, which starts private ones.\n",
                 name ? "\"" : "not set", name ? name : "", name ? "\", which cannot be reached" : "");
    std::fflush(stderr);
    std::_Exit(1);
  }
};

// Registered before main(); the runner calls SetUp only when tests run, so
// listing the tests at build time needs no display.
const bool registered = (::testing::AddGlobalTestEnvironment(new display_required), true);

}  // namespace
