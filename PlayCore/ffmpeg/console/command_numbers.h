#pragma once
// Numbers of text-command arguments, read as atoi and atof read them (text
// that is not a number counts as 0), without their undefined cases.
#include <string>

namespace zorvi {

// atoi, with values beyond the int range held at its limits.
int command_int(const std::string& text);
// atof as a float; false for infinities, NaN and values beyond the float range.
bool command_float(const std::string& text, float* out);
// command_float for a position in seconds; false also when the position in
// microseconds does not fit 64 bits.
bool command_seconds(const std::string& text, float* out);

}  // namespace zorvi
