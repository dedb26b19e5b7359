// Linked into every desktop test program. Under ./test.sh each desktop test
// runs on a private desktop of its own (display, sound server and folders),
// so that desktop tests run side by side: ctest hands out the desktops as
// resources and the program takes the variables of the one it was given.
// Without a reachable X display its tests would each wait for windows that
// never come, so the program stops before the first test with a message that
// says what is missing.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// ctest's allocation "id:N,slots:1" of the "desktop" resource: the variables
// VELOR_DESKTOP_N_NAME=value become NAME=value. The allocation is taken
// away, so that a test's child program keeps what the test set for it.
void take_the_allocated_desktop() {
  const char* allocation = std::getenv("CTEST_RESOURCE_GROUP_0_DESKTOP");
  if (!allocation || std::strncmp(allocation, "id:", 3) != 0) return;
  const std::string id(allocation + 3, std::strcspn(allocation + 3, ","));
  unsetenv("CTEST_RESOURCE_GROUP_0_DESKTOP");
  const std::string prefix = "VELOR_DESKTOP_" + id + "_";
  std::vector<std::pair<std::string, std::string>> taken;  // setenv may move environ
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const size_t eq = entry.find('=');
    if (entry.compare(0, prefix.size(), prefix) == 0 && eq != std::string::npos)
      taken.emplace_back(entry.substr(prefix.size(), eq - prefix.size()), entry.substr(eq + 1));
  }
  for (const auto& [name, value] : taken) setenv(name.c_str(), value.c_str(), 1);
}

class display_required : public ::testing::Environment {
 public:
  void SetUp() override {
    take_the_allocated_desktop();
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
