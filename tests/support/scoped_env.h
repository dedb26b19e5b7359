#pragma once
// Environment variables set for one scope.
#include <cstdlib>
#include <string>

namespace velor_test {

// Sets an environment variable for one scope and puts the old value back.
class Scoped_Env {
 public:
  Scoped_Env(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  Scoped_Env(const Scoped_Env&) = delete;
  Scoped_Env& operator=(const Scoped_Env&) = delete;
  ~Scoped_Env() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

}  // namespace velor_test
