#pragma once
// A private session for the real VelorPlayer: its own home, data, config and
// runtime folders (the instance lock and the windows' sockets live there), its
// own registry store, sound to the null output, and the maker's services on a
// loopback address nobody answers unless a test puts a fake there.
#include "tests/support/temp_folder.h"

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace velor_test {

class player_home {
 public:
  player_home() {
    for (const char* d : {"home", "data", "config", "runtime"}) mkdir((dir_ / d).c_str(), 0700);
  }

  // The child's environment; `services` is the host:port of the reports.
  std::vector<std::pair<std::string, std::string>> env(const std::string& services = "127.0.0.1:9") const {
    return {{"HOME", dir_ / "home"},
            {"XDG_DATA_HOME", dir_ / "data"},
            {"XDG_CONFIG_HOME", dir_ / "config"},
            {"XDG_RUNTIME_DIR", dir_ / "runtime"},
            {"VELOR_REGISTRY_DIR", dir_ / "registry"},
            {"VELOR_AUDIO_SINK", "null"},
            {"VELOR_STATISTICS_HOST", services},
            {"VELOR_AREA_HOST", services},
            {"VELOR_UPGRADE_HOST", services}};
  }

  std::string path(const std::string& name) const { return dir_ / name; }
  // Settings the player starts with: the elements of the "Config" list, as
  // "{\"HideOnClose\": true}"; the others keep their defaults.
  void set_config(const std::string& elements) const {
    mkdir((dir_ / "data/vudeduvizi").c_str(), 0700);
    std::ofstream(dir_ / "data/vudeduvizi/Config") << "{\"Config\": [" << elements << "]}";
  }
  std::string config_file() const { return read(dir_ / "data/vudeduvizi/Config"); }
  std::string play_list_file() const { return read(dir_ / "data/vudeduvizi/playlist"); }

  // The hand-over sockets of the running main windows (hidden ones too).
  size_t main_windows() const {
    size_t n = 0;
    if (DIR* d = opendir((dir_ / "runtime/velor-windows").c_str())) {
      while (const dirent* e = readdir(d)) n += e->d_name[0] != '.';
      closedir(d);
    }
    return n;
  }

  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  Temp_Folder dir_;
};

}  // namespace velor_test
