#pragma once
// The play-control panel's decisions, free of widgets: which shortcut a key
// press means, where a run of backward presses seeks, when an engine
// position is stale, what the volume button shows, and the texts of the time
// label and the seek prompt.
#include <QString>

#include <cstdint>

// The seven configurable shortcuts as key codes (CVLSettingCfg::HotKeyCode);
// 0 = not set.
struct ShortcutKeys {
  int pause = 0;
  int forward = 0;
  int backward = 0;
  int volume_add = 0;
  int volume_dec = 0;
  int next = 0;
  int previous = 0;
};

enum class Shortcut { None, PlayPause, Forward, Backward, VolumeUp, VolumeDown, Next, Previous, LeaveFullScreen };

// The key code of Esc, fixed (not configurable).
constexpr int kEscapeKeyCode = 27;

// The first rule that takes the key, in this order: pause, forward,
// backward (each only while something plays), volume up and down (also
// idle), next and previous (while something plays), then Esc in full screen.
// Code 0 (a key without a virtual key) never matches an unset shortcut.
Shortcut MatchShortcut(int code, const ShortcutKeys& keys, bool playing, bool full_screen);

// Backward presses less than or exactly 1000 ms apart step 10 s back from the
// previous target (while it is above 0), so that a quick run does not start
// again from a position the engine has not reported yet; otherwise 10 s back
// from the reported position. Tick counts wrap.
int BackwardSeekTarget(uint32_t now_ms, uint32_t last_backward_ms, int last_target, int position);

// Engine positions reported within 500 ms of a seek made with the time slider
// (0 = none) are stale.
bool IsEnginePositionStale(uint32_t last_user_seek_ms, uint32_t now_ms);

// The volume button's "Volume" state for a slider value: 3 silent (0),
// 1 up to 50, 2 above (0 = muted is set by the mute button only).
int VolumeButtonState(int value);

// The volume slider's start-up value and the button state for the stored
// "VolumeValue": a stored value below 0 starts at 50.
struct StartupVolume {
  int value;
  int state;
};
StartupVolume StartupVolumeFor(int stored_value, bool muted);

// "position / duration", both in the duration's form; " / " without a
// duration.
QString TimeLabelText(int position, double duration);

// The prompt after a seek shortcut to `target` seconds: "10秒快进 - 00:15",
// "-10秒快退 - 00:05"; the time shown is kept between 0 and the duration;
// empty without a duration.
QString SeekPromptText(int target, int delta, double duration);
