#pragma once
// What a desktop puts around a program on the test display, each for the life
// of its object: a window manager (openbox) and a system tray host (trayer).
#include "platform/window/desktop.h"
#include "tests/support/eventually.h"
#include "tests/support/x_client.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace velor_test {

namespace desktop_detail {

inline pid_t spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : 0;
}

inline void end(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

}  // namespace desktop_detail

// openbox on the test display.
class window_manager {
 public:
  window_manager() : pid_(desktop_detail::spawn({"openbox", "--sm-disable", "--config-file", "/dev/null"})) {}
  ~window_manager() {
    if (pid_ <= 0) return;
    desktop_detail::end(pid_);
    // The display drops a client that left in its own time; until it has,
    // the manager still redirects the windows of the next program shown.
    eventually([] { return !platform::window_manager_running(); });
    // What it left on the root window made the next program on the display
    // lose a click now and then (it believed a manager was there).
    x_client().clear_window_manager_traces();
  }
  window_manager(const window_manager&) = delete;
  window_manager& operator=(const window_manager&) = delete;

  // Waits until the manager has announced itself (a manager that left stays
  // named on the root window, with its check window gone).
  bool ready() const {
    return pid_ > 0 && eventually([] { return platform::window_manager_running(); });
  }

 private:
  pid_t pid_ = 0;
};

// trayer, a system tray host at the screen's top right: programs dock their
// tray icons in it (the XEmbed tray protocol).
class tray_host {
 public:
  tray_host()
      : pid_(desktop_detail::spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
                                    "120", "--height", "24"})) {}
  ~tray_host() {
    desktop_detail::end(pid_);
    eventually([this] { return !owned(); });
  }
  tray_host(const tray_host&) = delete;
  tray_host& operator=(const tray_host&) = delete;

  // Waits until the host has taken the tray of the screen.
  bool ready() { return pid_ > 0 && eventually([this] { return owned(); }); }

  // The docked icon of the program whose windows have `wm_class` (as
  // "VelorPlayer"), 0 while it has none.
  xcb_window_t icon_of(const std::string& wm_class) {
    // The host's panel holds a socket window per icon, each the parent of
    // the icon's own window.
    for (xcb_window_t socket : x_.children(panel(x_.root(), 0)))
      for (xcb_window_t icon : x_.children(socket))
        if (x_.property_text(icon, XCB_ATOM_WM_CLASS).find(wm_class) != std::string::npos) return icon;
    return 0;
  }

 private:
  // trayer's panel among the descendants of `w` (a window manager may put it
  // in a frame), 0 when not found.
  xcb_window_t panel(xcb_window_t w, int depth) {
    if (x_.property_text(w, XCB_ATOM_WM_CLASS) == std::string("panel\0trayer\0", 13)) return w;
    if (depth == 3) return 0;
    for (xcb_window_t child : x_.children(w))
      if (const xcb_window_t found = panel(child, depth + 1)) return found;
    return 0;
  }
  bool owned() {
    auto* r = xcb_get_selection_owner_reply(x_.c(), xcb_get_selection_owner(x_.c(), x_.atom("_NET_SYSTEM_TRAY_S0")),
                                            nullptr);
    const bool owner = r && r->owner != XCB_NONE;
    std::free(r);
    return owner;
  }

  pid_t pid_ = 0;
  x_client x_;
};

}  // namespace velor_test
