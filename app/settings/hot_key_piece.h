#pragma once
// One piece of a hot-key string ("18+65" has the pieces "18" and "65").
#include <charconv>
#include <string>

namespace velor {

// The virtual-key code a piece names. Anything but a decimal number (only a
// hand-edited settings file has one) is 0, no key.
inline int HotKeyPieceNumber(const std::string& piece) {
  int value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  return error == std::errc() && end == piece.data() + piece.size() ? value : 0;
}

}  // namespace velor
