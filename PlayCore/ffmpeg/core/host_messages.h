#pragma once
// Window messages the engine posts to its host's main window (the bridge
// passes them on to the player under the same names).
#include <cstdint>

namespace zorvi {

// A status text (the duration line after opening, statistics lines while
// playing): wparam is a heap copy of the text that the receiver frees.
constexpr uint32_t WM_PLAY_MEDIA_INFO = 1029;
// The text command "pause" paused the play; wparam and lparam are 0.
constexpr uint32_t WM_PLAY_PAUSED = 1031;

}  // namespace zorvi
