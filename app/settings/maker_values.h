#pragma once
// Fixed values of the player that its reports, the feedback dialog and the
// upgrade check send, kept in one place.

namespace velor {

// The player's version.
constexpr char kPlayerVersion[] = "0.9.0.1070";
// The peer identifier of every installation: 40 upper-case hexadecimal digits.
constexpr char kPlayerPeerId[] = "5645AB1C0D9E47F2B3816C04D2E97A5F10C3B8E6";
// The partner identifier when the installer recorded none.
constexpr char kDefaultPartner[] = "VelorPlayer";
// The main window's title; also the name of the autostart entry.
constexpr char kMainWindowTitle[] = "VelorTesmo播放器";

}  // namespace velor
