#pragma once
// Records the private PulseAudio null sink's monitor into a WAV file with
// parec, from start() until stop() (SIGINT, as parec expects).
#include <chrono>
#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace wav_test {

class monitor_recorder {
 public:
  static constexpr int rate = 48000;

  explicit monitor_recorder(std::string path) : path_(std::move(path)) {}
  ~monitor_recorder() { stop(); }

  // True once parec is running and has written sound data.
  bool start() {
    pid_ = fork();
    if (pid_ == 0) {
      execlp("parec", "parec", "-d", "nullsink.monitor", "--rate=48000", "--channels=2",
             "--format=s16le", "--file-format=wav", path_.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ < 0) return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      struct stat st;
      if (stat(path_.c_str(), &st) == 0 && st.st_size > 44 + rate / 10 * 4) return true;
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGINT);
    int status;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  std::string path_;
  pid_t pid_ = -1;
};

}  // namespace wav_test
