#pragma once
// The answer of the area lookup: a JSON object whose "area" is the user's
// area code.
#include <cstdint>
#include <string>

// Reads the answer as Qt's JSON reader would: a strict document whose root
// is an object; "area" counts only as a whole number in the int range, and
// is 0 otherwise (missing, text, fraction). False when the answer is not
// such a document; `area` is then untouched.
bool ParseAreaAnswer(const std::string& answer, int32_t& area);
