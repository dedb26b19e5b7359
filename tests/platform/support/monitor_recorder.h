#pragma once
// Records the private PulseAudio null sink's monitor into a WAV file with
// parec, from start() until stop() (SIGINT, as parec expects). A timed
// recorder also tells when each recorded frame was played.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <limits>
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

  // A timed recorder takes the sound in 10 ms pieces and notes how its file
  // grows (see played_at).
  explicit monitor_recorder(std::string path, bool timed = false) : path_(std::move(path)), timed_(timed) {}
  ~monitor_recorder() { stop(); }

  // True once parec is running and the sound server renders in real time:
  // a server that has just started stalls its first streams for a second or
  // two, which would read as a gap in the recording.
  bool start() {
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<const char*> argv = {"parec", "-d", "nullsink.monitor", "--rate=48000", "--channels=2",
                                       "--format=s16le", "--file-format=wav"};
      if (timed_) argv.push_back("--latency-msec=10");
      argv.push_back(path_.c_str());
      argv.push_back(nullptr);
      execvp("parec", const_cast<char* const*>(argv.data()));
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
        if (wall >= 1.0 && now.second - h.second >= bytes_per_sec * 9 / 10) {
          if (timed_) {
            sampling_ = true;
            sampler_ = std::thread([this] { sample_growth(); });
          }
          return true;
        }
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
    sampling_ = false;
    if (sampler_.joinable()) sampler_.join();
  }

  // For a timed recorder, after stop(): when the frame at byte `offset` of
  // the file was played, in seconds of the steady clock. A frame reaches the
  // file after it was played, and those after it follow at the sound's pace:
  // it was played by each look at the file's size, less the time of what the
  // file held past it then; the earliest such time is the one taken (the
  // sink plays in pieces of about 10 ms, so it is that close). A sound
  // server that stopped and goes on plays what it missed at once: that
  // counts as played while the server stood.
  double played_at(size_t offset) const {
    double best = std::numeric_limits<double>::infinity();
    for (const auto& g : growth_) {
      if (g.second < static_cast<long>(offset)) continue;
      best = std::min(best, g.first - static_cast<double>(g.second - static_cast<long>(offset)) / (rate * 4));
    }
    return best;
  }

 private:
  long file_size() const {
    struct stat st;
    return stat(path_.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
  }

  void sample_growth() {
    while (sampling_) {
      const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
      const long size = file_size();
      if (growth_.empty() || size != growth_.back().second) growth_.emplace_back(now, size);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  std::string path_;
  const bool timed_;
  pid_t pid_ = -1;
  std::atomic<bool> sampling_{false};
  std::thread sampler_;
  std::vector<std::pair<double, long>> growth_;  // (steady seconds, file bytes), the sampler's until stop()
};

}  // namespace wav_test
