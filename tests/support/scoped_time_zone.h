#pragma once
// The local time zone fixed for one scope (tests of local-time texts).
#include <ctime>
#include <optional>

#include "tests/support/scoped_env.h"

namespace velor_test {

class Scoped_Time_Zone {
 public:
  explicit Scoped_Time_Zone(const char* tz) {
    env_.emplace("TZ", tz);
    tzset();
  }
  Scoped_Time_Zone(const Scoped_Time_Zone&) = delete;
  Scoped_Time_Zone& operator=(const Scoped_Time_Zone&) = delete;
  ~Scoped_Time_Zone() {
    env_.reset();  // the old value goes back before the library rereads it
    tzset();
  }

 private:
  std::optional<Scoped_Env> env_;
};

}  // namespace velor_test
