#pragma once
// The engine option list a play request becomes, in command-line form.
#include <cstdint>
#include <string>
#include <vector>

namespace velor {

// "VelorZorvi.exe --wid <main> --edbg 0 --ua dp --volume <v> --mute <0|1>",
// then "--" and the location as one element of its own. The location is
// never split, cut or re-quoted, and never read as an option: blanks, double
// quotes, a leading '-' and bytes that are not UTF-8 all reach the engine
// as they are.
std::vector<std::string> engine_option_args(uint64_t main_window, int volume, bool mute,
                                            const std::string& location_utf8);

// A location that is itself in double quotes loses one at each end; any
// other location (also one that merely begins or ends with a quote, which a
// Linux file name may) stays as it is.
std::string unquote_location(const std::string& location);

}  // namespace velor
