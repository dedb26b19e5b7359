#pragma once
// The engine option list a play request becomes, in command-line form.
#include <cstdint>
#include <string>

namespace velor {

// "VelorZorvi.exe --wid <main> --edbg 0 --ua dp --volume <v> --mute <0|1> "
// followed by the location in double quotes. No length limit: a long path
// keeps its tail and its closing quote.
std::string engine_option_list(uint64_t main_window, int volume, bool mute, const std::string& location_utf8);

// A copy without one leading and one trailing double quote.
std::string strip_quotes(const std::string& text);

// The location as the option list carries it: one pair of surrounding quotes
// removed. False when a double quote remains inside, since the quoted form
// could not keep it as one argument.
bool location_for_option_list(const std::string& location_utf8, std::string& out);

}  // namespace velor
