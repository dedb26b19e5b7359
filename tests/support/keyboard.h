#pragma once
// The keyboard as a person uses it: key chords typed on the test display
// through XTEST (xdotool), so that grabs and focus act as for real keys.
#include <cstdlib>
#include <string>

namespace velor_test {

// keys: xdotool's names, blank-separated chords ("alt+a ctrl+shift+b Caps_Lock").
inline bool press_keys(const std::string& keys) {
  return std::system(("xdotool key --clearmodifiers " + keys).c_str()) == 0;
}

}  // namespace velor_test
