#pragma once
// The display's current mode (stands for EnumDisplaySettingsW) and holding
// the screen saver off (stands for refusing SC_SCREENSAVE and
// SC_MONITORPOWER while a video plays).
namespace platform {

struct display_mode {
  int width = 0;
  int height = 0;
  int depth = 0;
};

// False without a display.
bool get_display_mode(display_mode& out);

// Holds are counted: the screen saver and monitor power-down stay off while
// at least one is held. False when the display refused.
bool hold_screen_saver();
bool release_screen_saver();

}  // namespace platform
