#pragma once
// A fresh folder under the temporary folder, removed with everything in it.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace velor_test {

class Temp_Folder {
 public:
  Temp_Folder() {
    std::string base = std::filesystem::temp_directory_path().string() + "/velor-test-XXXXXX";
    path_ = mkdtemp(base.data()) ? base : std::string();
  }
  Temp_Folder(const Temp_Folder&) = delete;
  Temp_Folder& operator=(const Temp_Folder&) = delete;
  ~Temp_Folder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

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
