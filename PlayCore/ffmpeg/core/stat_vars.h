#pragma once
// Playback statistics: two counters and three points in time that the play
// context's threads fill and report. A time at either infinity is not set.
#include "commons/module.h"
#include "commons/singleton.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <atomic>
#include <string>
#include <vector>

namespace zorvi {

class stat_vars : public qel::common::Module, public qel::common::Singleton<stat_vars> {
 public:
  using time_point = boost::posix_time::ptime;

  stat_vars();

  // Module life cycle: each only sets the state (init also the name).
  using qel::common::Module::init;
  virtual int init(std::vector<std::string>& args);
  int start() override;
  int stop(int flags) override;
  int fini() override;

  static time_point not_set() { return time_point(boost::posix_time::pos_infin); }
  static bool is_set(const time_point& t) { return !t.is_infinity(); }

  // Written and read by different engine threads: atomic.
  std::atomic<int> counter_a{0};  // pictures dropped late by the video render thread
  std::atomic<int> counter_b{0};  // pictures dropped early by the video decoder
  std::atomic<time_point> time_1;
  std::atomic<time_point> time_2;  // the play context started opening
  std::atomic<time_point> time_3;  // the first picture of the play was shown
  // The main online source's last play-list request and reply.
  std::atomic<time_point> playlist_request_time;
  std::atomic<time_point> playlist_reply_time;
};

}  // namespace zorvi
