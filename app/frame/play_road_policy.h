#pragma once
// The main window's reading of what the engine tells it. Pure.
#include <QString>

#include <cstdint>
#include <string>

// What a status text tells the main window.
struct media_info {
  enum kind { nothing, position, duration };
  kind what = nothing;
  double seconds = 0;
};

// "ID_ST <seconds> ... ca=<n>MB ... sz=<n>MB" gives the position;
// "  Duration: <h>:<m>:<s>, start: ..., bitrate: <n> kb/s" the duration.
// Each number is read as atof reads it (in the C locale); any other text
// gives nothing.
media_info parse_media_info(const std::string& text);

// A play that ended because its video window could not be made or its host
// window went, not because of the file (play_codes.h).
bool is_host_window_failure(int code);

// atof in the C locale, whatever locale the process runs in: the number at
// the start of `text` (after blanks), 0 when there is none.
double c_atof(const std::string& text);
