#pragma once
// Time texts: dates of the play list and durations of the player.
#include <cstdint>
#include <string>

namespace qel {
namespace utils {

// Local time as "%04d-%02d-%02d %02d:%02d:%02d" (the logger's line prefix);
// empty when the time cannot be converted.
std::string local_time_text(int64_t seconds);
// Local time as "%4d-%02d-%02d %02d:%02d"; "0000-00-00 00:00:00" when the
// time cannot be converted.
std::string format_time(int64_t t);
// "%d:%02d" of minutes and seconds.
std::string format_min_sec(unsigned seconds);
// "m:s" or "h:m:s" summed as seconds (other numbers of parts give 0); a text
// with '.' but no ':' is read as fractional seconds, truncated; otherwise a
// number of seconds.
int64_t parse_duration(const std::string& text);
// The file's last write time in local time, "%d-%d-%d" or "%d-%d-%d %d:%d";
// false when the file is not found.
bool file_date_text(const std::string& path, bool date_only, std::string& out);

}  // namespace utils
}  // namespace qel
