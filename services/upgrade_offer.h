#pragma once
// Which upgrade strategies the exit offers, and when: at most once a day.
#include "services/upgrade_strategy.h"

#include <cstdint>
#include <string>

// Orders two version texts by their dot-separated parts, number by number
// ("1.0.10" after "1.0.9"); a part that is not a number is compared as text,
// after any number; a missing or empty part comes before every other
// ("1.0" before "1.0.0", "" before "0"). Negative, 0 or positive.
int compare_versions(const std::string& a, const std::string& b);

// The strategy is for `version` (minver <= version <= maxver) and has a
// download page.
bool strategy_applies(const UpgradeStrategy& strategy, const std::string& version);

// The day number of a time in seconds since 1970 (UTC).
int64_t day_number(int64_t seconds_since_1970);
