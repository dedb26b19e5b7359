#pragma once
// A temporary folder removed with its contents at the end of the test.
#include <cstdlib>
#include <string>

namespace wav_test {

class temp_folder {
 public:
  temp_folder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/velor-sound.XXXXXX";
    path_ = mkdtemp(&pattern[0]) ? pattern : "";
  }
  ~temp_folder() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace wav_test
