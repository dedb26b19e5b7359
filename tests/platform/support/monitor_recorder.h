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
#include <utility>
#include <vector>

namespace wav_test {

class monitor_recorder {
 public:
  static constexpr int rate = 48000;

  explicit monitor_recorder(std::string path) : path_(std::move(path)) {}
  ~monitor_recorder() { stop(); }

  // True once parec is running and the sound server renders in real time:
  // a server that has just started stalls its first streams for a second or
  // two, which would read as a gap in the recording.
  bool start() {
    pid_ = fork();
    if (pid_ == 0) {
      execlp("parec", "parec", "-d", "nullsink.monitor", "--rate=48000", "--channels=2",
             "--format=s16le", "--file-format=wav", path_.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ < 0) return false;
    using clock = std::chrono::steady_clock;
    const long bytes_per_sec = rate * 4;
    auto deadline = clock::now() + std::chrono::seconds(20);
    std::vector<std::pair<clock::time_point, long>> history;
    while (clock::now() < deadline) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      history.emplace_back(clock::now(), file_size());
      // Steady for the last second: at least 0.9 s of sound per second.
      auto now = history.back();
      for (const auto& h : history) {
        double wall = std::chrono::duration<double>(now.first - h.first).count();
        if (wall >= 1.0 && now.second - h.second >= bytes_per_sec * 9 / 10) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // The monitor hands its sound to parec late, by up to a tenth of a second
  // on a loaded machine: what was played before stop() is in the file once a
  // quarter of a second of later sound is.
  void stop() {
    if (pid_ <= 0) return;
    using clock = std::chrono::steady_clock;
    const long until = file_size() + rate * 4 / 4;  // a quarter second of 16-bit stereo
    const auto deadline = clock::now() + std::chrono::seconds(5);
    while (file_size() < until && clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid_, SIGINT);
    int status;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  long file_size() const {
    struct stat st;
    return stat(path_.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
  }

  std::string path_;
  pid_t pid_ = -1;
};

}  // namespace wav_test
