#pragma once
// The player's time texts: the time label, the play-point tip and the seek
// prompt all show a time in the form the duration calls for.
#include <QString>

// A duration in whole seconds: truncated, plus one from half a second up.
// Not-a-number and negative durations are 0; huge ones stop at INT_MAX.
int RoundedDuration(double seconds);

// "hh:mm:ss" when the rounded duration is an hour or more, "mm:ss" when it is
// at least a second, else empty (nothing is known to be playing). Negative
// times show as 0.
QString TimeText(int seconds, int rounded_duration);
