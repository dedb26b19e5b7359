/*
 * Reduces a duration to whole seconds and uses it to choose how a time is written.
 */
#include "app/controls/time_text.h"

#include <climits>
#include <cmath>

int RoundedDuration(double seconds) {
  if (!(seconds > 0)) return 0;  // also NaN
  if (seconds >= static_cast<double>(INT_MAX)) return INT_MAX;
  const double whole = std::trunc(seconds);
  int rounded = static_cast<int>(whole);
  if (seconds - whole >= 0.5 && rounded < INT_MAX) ++rounded;
  return rounded;
}

QString TimeText(int seconds, int rounded_duration) {
  if (rounded_duration < 1) return QString();
  if (seconds < 0) seconds = 0;
  const int minutes = seconds / 60 % 60, secs = seconds % 60;
  // The duration picks the form, not the time: 125 s is 00:02:05 in a two-hour film and 02:05 in a
  // ten-minute one.
  if (rounded_duration >= 3600)
    return QString::asprintf("%02d:%02d:%02d", seconds / 3600, minutes, secs);
  return QString::asprintf("%02d:%02d", minutes, secs);
}
