#pragma once
// Small text helpers for parsing answers and building command lines.
#include <string>

namespace qel {
namespace utils {

// Rounds halves away from zero: 2.5 gives 3, -2.5 gives -3.
double round_half_away(double value);

// s without leading and trailing characters that occur in set.
std::string trim_set(const std::string& set, const std::string& s);

// s without leading and trailing runs of c; empty for a null s.
std::string trim_char(const char* s, char c);

// The items, each followed by one blank.
std::string join_with_blanks(int n, char** items);
std::string join_args(int argc, char** argv);

// The text after the first start up to the following stop (to the end when
// there is none), without leading and trailing blanks; empty without start.
std::string value_between(const std::string& text, const std::string& start,
                          const std::string& stop);

// Finds prefix, skips blanks and '=' after it and takes the text up to stop
// (or the end) without trailing blanks. False when prefix does not occur.
bool extract_between(const std::string& text, const std::string& prefix, const std::string& stop,
                     std::string& out);

// Replaces \ / : * ? " < > | and control characters with '-'.
void sanitize_file_name(std::string& name);

// The number in a video page address ".../v_show/id_X<12 characters>": the
// twelve characters decoded as base64 spell a decimal number, returned divided
// by 4; 0 when the marker is missing or the address too short.
int video_id_from_page_url(const std::string& url);

}  // namespace utils
}  // namespace qel
