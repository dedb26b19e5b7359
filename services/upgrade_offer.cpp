/*
 * Decides whether an upgrade strategy fits a client version. strategy_applies asks
 * compare_versions about both ends of the range; that function walks the two texts in step, one
 * dot-separated part at a time, and the first differing part settles the order.
 */
#include "services/upgrade_offer.h"

#include <cctype>

namespace {

// The next dot-separated part of `text` from `at`; `at` moves past its dot.
std::string next_part(const std::string& text, size_t& at) {
  const size_t dot = text.find('.', at);
  std::string part = text.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
  // One past the size means used up, while the size itself means an empty last part is still due:
  // "1." yields "1" and then "". `at` must not exceed the size on entry, or substr throws.
  at = dot == std::string::npos ? text.size() + 1 : dot + 1;
  return part;
}

bool is_number(const std::string& part) {
  if (part.empty()) return false;
  for (unsigned char c : part)
    if (!std::isdigit(c)) return false;
  return true;
}

// Digits of any length: leading zeros dropped, then the longer is larger.
int compare_numbers(const std::string& a, const std::string& b) {
  // Nothing is converted to an integer, so long parts can't overflow. "007" against "10" compares
  // "7" with "10" and the shorter is smaller; "0" and "00" both become empty and are equal.
  const size_t za = a.find_first_not_of('0'), zb = b.find_first_not_of('0');
  const std::string x = za == std::string::npos ? "" : a.substr(za);
  const std::string y = zb == std::string::npos ? "" : b.substr(zb);
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  return x.compare(y);
}

int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

int compare_versions(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i <= a.size() || j <= b.size()) {
    // The text that runs out first is the smaller: for "1.0" and "1.0.0", i is 4 after two parts,
    // past the size of 3.
    if (i > a.size()) return -1;
    if (j > b.size()) return 1;
    const std::string x = next_part(a, i), y = next_part(b, j);
    if (x.empty() != y.empty()) return x.empty() ? -1 : 1;
    const bool nx = is_number(x), ny = is_number(y);
    int c;
    if (nx && ny)
      c = compare_numbers(x, y);
    else if (nx != ny)
      c = nx ? -1 : 1;
    else
      c = sign(x.compare(y));
    if (c != 0) return c;
  }
  return 0;
}

// Both ends are included. An empty minver admits every version, but an empty maxver admits just an
// empty version, because "" sorts before everything else.
bool strategy_applies(const UpgradeStrategy& strategy, const std::string& version) {
  return !strategy.url.empty() && compare_versions(version, strategy.minver) >= 0 &&
         compare_versions(version, strategy.maxver) <= 0;
}

// Whole days by integer division: 86399 is day 0 and 86400 is day 1.
int64_t day_number(int64_t seconds_since_1970) { return seconds_since_1970 / 86400; }
