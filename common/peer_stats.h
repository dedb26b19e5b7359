#pragma once
// Connection and online statistics kept per peer. Times of attempts are tick
// counts (qpc_now); the traffic and online times are seconds since 1970.
#include <cstdint>
#include <string>

namespace varnel {

struct p2p_attempt_counts {
  uint32_t total = 0;
  uint32_t successes = 0;

  void record(bool success);
  // successes × 100 ÷ total; 50 before the first attempt.
  uint32_t success_ratio() const;
  // Fewer than two attempts, or more than 30 % of them succeeded.
  bool worth_trying() const;
};

struct p2p_connect_stats {
  p2p_attempt_counts attempts;
  int64_t last_failure = 0;  // ticks; 0: none
  int64_t last_success = 0;
  int64_t marked = 0;  // a time the owner marks
  int64_t connected_seconds = 0;
  // Traffic.
  int64_t time_created = 0;
  int64_t time_updated = 0;
  int64_t upload_speed = 0;
  int64_t upload_bytes = 0;
  int64_t download_speed = 0;
  int64_t download_bytes = 0;

  // A success also forgets the last failure.
  void record(bool success, int64_t now);
  // Since the last success (mode 0), the last failure (1) or the marked time
  // (2); 3600 when that time is not recorded or the mode is unknown.
  int64_t seconds_since(int mode, int64_t now) const;
  std::string to_string() const;
};

// Sessions and the connections under them, counted side by side: every
// record counts for both.
struct p2p_session_connect_stats {
  p2p_attempt_counts sessions;
  p2p_attempt_counts connections;

  void record(bool success);
};

struct p2p_online_stats {
  int64_t time_created = 0;
  int64_t online_count = 0;
  int64_t seconds_online_total = 0;
  int64_t seconds_online_current = 0;

  // Total ÷ count (÷ 1 below two sessions online).
  int64_t average_online_seconds() const;
  std::string to_string() const;
};

}  // namespace varnel
