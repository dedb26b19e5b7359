/*
 * Works out the control bar's answers from arguments alone and keeps nothing between calls, so the
 * caller must hold the ticks and the last target and pass them in. Keys become actions, seeks and
 * slider values become numbers, and times become text in the form of the rounded duration. Tick
 * differences are taken in uint32_t, so they stay right across a wrap.
 */
#include "app/frame/play_ctrl_policy.h"

#include "app/controls/time_text.h"

#include <algorithm>
#include <cmath>

Shortcut MatchShortcut(int code, const ShortcutKeys& keys, bool playing, bool full_screen) {
  if (code == 0) return Shortcut::None;
  struct rule {
    int key;
    bool needs_play;
    Shortcut action;
  };
  const rule rules[] = {
      {keys.pause, true, Shortcut::PlayPause},       {keys.forward, true, Shortcut::Forward},
      {keys.backward, true, Shortcut::Backward},     {keys.volume_add, false, Shortcut::VolumeUp},
      {keys.volume_dec, false, Shortcut::VolumeDown}, {keys.next, true, Shortcut::Next},
      {keys.previous, true, Shortcut::Previous},
  };
  for (const rule& r : rules)
    if (r.key == code && (playing || !r.needs_play)) return r.action;
  // Tested after the table, so a shortcut set to Esc wins when its rule applies. With pause on 27
  // and nothing playing, that rule is passed over and Esc still leaves full screen.
  if (code == kEscapeKeyCode && full_screen) return Shortcut::LeaveFullScreen;
  return Shortcut::None;
}

int BackwardSeekTarget(uint32_t now_ms, uint32_t last_backward_ms, int last_target, int position) {
  // From position 100 the first press gives 90; a second one 400 ms later gives 80, even if 100 is
  // still reported.
  if (now_ms - last_backward_ms <= 1000 && last_target > 0) return last_target - 10;
  return position - 10;
}

bool IsEnginePositionStale(uint32_t last_user_seek_ms, uint32_t now_ms) {
  return last_user_seek_ms != 0 && now_ms - last_user_seek_ms < 501;
}

int VolumeButtonState(int value) {
  if (value == 0) return 3;
  return value <= 50 ? 1 : 2;
}

StartupVolume StartupVolumeFor(int stored_value, bool muted) {
  StartupVolume v{stored_value < 0 ? 50 : std::min(stored_value, 100), 0};
  v.state = muted ? 0 : VolumeButtonState(v.value);
  return v;
}

QString TimeLabelText(int position, double duration) {
  const int rounded = RoundedDuration(duration);
  return TimeText(position, rounded) + " / " + TimeText(rounded, rounded);
}

QString SeekPromptText(int target, int delta, double duration) {
  const int rounded = RoundedDuration(duration);
  // Whole seconds of the duration, truncated (NaN and negative give 0).
  const long long end = duration > 0 ? static_cast<long long>(std::min(duration, 2147483647.0)) : 0;
  const QString time = TimeText(static_cast<int>(std::clamp<long long>(target, 0, end)), rounded);
  if (time.isEmpty()) return QString();
  return QString::number(delta) + (delta > 0 ? "秒快进 - " : "秒快退 - ") + time;
}
