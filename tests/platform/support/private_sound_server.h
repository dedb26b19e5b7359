#pragma once
// A PulseAudio server of the test's own, with one null sink, in a temporary
// folder: the test may stop it (SIGSTOP) and continue it without touching the
// server that other tests share.
#include "tests/support/bin_dir.h"
#include "tests/support/temp_folder.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/types.h>

namespace wav_test {

class private_sound_server {
 public:
  private_sound_server() {
    const std::string cmd = velor_test::source_dir() + "/tools/testenv/start-pulse-null.sh '" +
                            (dir_ / "pulse") + "' 2>&1";
    if (std::FILE* p = popen(cmd.c_str(), "r")) {
      char line[512];
      const std::string key = "export PULSE_SERVER=";
      while (std::fgets(line, sizeof line, p)) {
        std::string l(line);
        if (l.rfind(key, 0) == 0) address_ = l.substr(key.size(), l.find_last_not_of("\n") + 1 - key.size());
      }
      pclose(p);
    }
    std::ifstream(dir_ / "pulse/run/pulse/pid") >> pid_;
  }
  ~private_sound_server() {
    resume();
    const std::string cmd = velor_test::source_dir() + "/tools/testenv/stop.sh '" + dir_.path() + "'";
    if (std::system(cmd.c_str()) != 0) {
    }
  }
  private_sound_server(const private_sound_server&) = delete;
  private_sound_server& operator=(const private_sound_server&) = delete;

  bool running() const { return !address_.empty() && pid_ > 0; }
  // The PULSE_SERVER value of this server.
  const std::string& address() const { return address_; }
  void pause() {
    if (pid_ > 0) kill(pid_, SIGSTOP);
  }
  void resume() {
    if (pid_ > 0) kill(pid_, SIGCONT);
  }

 private:
  velor_test::Temp_Folder dir_;
  std::string address_;
  pid_t pid_ = -1;
};

}  // namespace wav_test
