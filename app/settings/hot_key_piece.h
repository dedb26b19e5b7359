#pragma once
// One piece of a hot-key string ("18+65" has the pieces "18" and "65").
#include <charconv>
#include <string>

namespace velor {

// The virtual-key code a piece names. Anything but a decimal number from 0 to
// 255 (only a hand-edited settings file has one) is 0, no key: a negative or
// huge number would make a key code of some other keys, or overflow the sum.
inline int HotKeyPieceNumber(const std::string& piece) {
  int value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  const bool whole = error == std::errc() && end == piece.data() + piece.size();
  return whole && value >= 0 && value <= 255 ? value : 0;
}

}  // namespace velor
