#pragma once
// Keeps the screen saver and monitor power-down away while a picture plays
// (stands for refusing SC_SCREENSAVE and SC_MONITORPOWER). Holds nest: the
// saver is allowed again when the last hold ends.
namespace platform {

class screen_saver_hold {
 public:
  screen_saver_hold();
  ~screen_saver_hold();
  screen_saver_hold(const screen_saver_hold&) = delete;
  screen_saver_hold& operator=(const screen_saver_hold&) = delete;
};

// True while some hold is in force and the display accepted it.
bool screen_saver_suspended();

}  // namespace platform
