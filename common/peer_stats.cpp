/*
 * Counts connection attempts and online time for a peer and derives ratios, ages and status texts
 * from them. Each recorded result goes through p2p_attempt_counts, whose ratio decides whether
 * another attempt is worth making. Connection records also keep the tick of the last success and
 * failure, with 0 meaning none, and seconds_since turns these into ages.
 */
#include "common/peer_stats.h"

#include "common/ticks.h"
#include "common/time_text.h"

namespace varnel {

namespace {

// "S   H : M : S".
std::string seconds_text(int64_t seconds) {
  // Hours are not reduced to days: 3725 gives "3725   1 : 2 : 5", and 90000 starts its second part
  // with 25.
  return std::to_string(seconds) + "   " + std::to_string(seconds / 3600) + " : " +
         std::to_string(seconds % 3600 / 60) + " : " + std::to_string(seconds % 60);
}

std::string line(const char* label, const std::string& value) { return std::string(label) + value + "\n"; }

}  // namespace

void p2p_attempt_counts::record(bool success) {
  ++total;
  if (success) ++successes;
}

uint32_t p2p_attempt_counts::success_ratio() const {
  // Widened to 64 bits before the multiplication, which would overflow 32 bits above 42949672
  // successes. The division rounds down: 1 of 3 gives 33.
  return total == 0 ? 50 : static_cast<uint32_t>(uint64_t(successes) * 100 / total);
}

// The first two attempts are free of the ratio test. After that 1 success in 3 passes with 33,
// while 3 in 10 fails because 30 is not above the limit.
bool p2p_attempt_counts::worth_trying() const { return total < 2 || success_ratio() > 30; }

void p2p_connect_stats::record(bool success, int64_t now) {
  attempts.record(success);
  if (success) {
    last_success = now;
    // Makes seconds_since mode 1 answer 3600 again. A failure, by contrast, leaves the last
    // success in place.
    last_failure = 0;
  } else {
    last_failure = now;
  }
}

int64_t p2p_connect_stats::seconds_since(int mode, int64_t now) const {
  const int64_t never = 3600;
  const int64_t times[] = {last_success, last_failure, marked};
  // The mode is checked before it is used as an index, and a zero time means not recorded, so it
  // must not enter the subtraction.
  if (mode < 0 || mode > 2 || times[mode] == 0) return never;
  return ticks_to_seconds(now - times[mode]);
}

std::string p2p_connect_stats::to_string() const {
  std::string text = " Total count = " + std::to_string(attempts.total) +
                     " success = " + std::to_string(attempts.successes) +
                     " connected seconds = " + std::to_string(connected_seconds) + "\n";
  text += line("\ttime_created:           ", p2p::time_to_string(time_created));
  text += line("\ttime_updated:           ", p2p::time_to_string(time_updated));
  text += line("\tupload_speed:           ", std::to_string(upload_speed));
  text += line("\tupload_bytes:           ", std::to_string(upload_bytes));
  text += line("\tdownload_speed:         ", std::to_string(download_speed));
  text += line("\tdownload_bytes:         ", std::to_string(download_bytes));
  return text;
}

void p2p_session_connect_stats::record(bool success) {
  sessions.record(success);
  connections.record(success);
}

int64_t p2p_online_stats::average_online_seconds() const {
  // The divisor is at least 1, which also covers a count of 0. With 100 seconds over 3 sessions
  // the result is 33.
  return seconds_online_total / (online_count < 2 ? 1 : online_count);
}

std::string p2p_online_stats::to_string() const {
  std::string text;
  text += line("\ttime_create:            ", p2p::time_to_string(time_created));
  text += line("\tavr_online_seconds:     ", seconds_text(average_online_seconds()));
  text += line("\tonline_count:           ", std::to_string(online_count));
  text += line("\tseconds_online_total:   ", seconds_text(seconds_online_total));
  text += line("\tseconds_online_current: ", seconds_text(seconds_online_current));
  return text;
}

}  // namespace varnel
