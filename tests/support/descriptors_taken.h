#pragma once
// Leaves the process without a free file descriptor for one scope (or until
// give_back), or with exactly `spare` of them: the soft limit is brought near
// the descriptors open now, so that filling the rest takes a moment, and
// every free number is taken.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace velor_test {

class Descriptors_Taken {
 public:
  explicit Descriptors_Taken(size_t spare = 0) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    // Not below the highest number open now: a poll over more descriptors
    // than the limit fails.
    rlim_t highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
      highest = std::max<rlim_t>(highest, std::stoul(entry.path().filename().string()));
    const rlimit low = {std::min<rlim_t>(saved_.rlim_cur, highest + 64), saved_.rlim_max};
    setrlimit(RLIMIT_NOFILE, &low);
    for (int fd; (fd = dup(0)) >= 0;) taken_.push_back(fd);
    for (; spare > 0 && !taken_.empty(); --spare) {
      close(taken_.back());
      taken_.pop_back();
    }
  }
  Descriptors_Taken(const Descriptors_Taken&) = delete;
  Descriptors_Taken& operator=(const Descriptors_Taken&) = delete;
  ~Descriptors_Taken() { give_back(); }

  size_t count() const { return taken_.size(); }
  void give_back() {
    for (int fd : taken_) close(fd);
    taken_.clear();
    setrlimit(RLIMIT_NOFILE, &saved_);
  }

 private:
  rlimit saved_{};
  std::vector<int> taken_;
};

}  // namespace velor_test
