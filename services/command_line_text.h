#pragma once
// The text of a handed-over command line (UTF-16, as WM_COPYDATA carries it):
// each argument in double quotes, with the Windows command line's escapes, so
// that any name reads back whole: inside the quotes a '"' is written \" and
// the backslashes before a '"' (or before the closing quote) are doubled.
// Names are bytes: a byte that is not part of valid UTF-8 travels as the lone
// surrogate U+DC80..U+DCFF (commons/text_convert.h).
#include <string>
#include <vector>

// One argument, quoted.
std::u16string quote_command_line_argument(const std::string& bytes);

// The arguments of a command line, by the same rules: blanks and tabs
// outside quotes part them; 2n backslashes before a '"' give n and the quote
// opens or closes, 2n+1 give n and a literal '"'; other backslashes are
// plain. A quote left open runs to the end of the text.
std::vector<std::u16string> split_command_line(const std::u16string& line);
