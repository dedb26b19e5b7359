// The download scheduler of the online sources: one tick of the source's
// timer opens the source, gives up on a play list that does not come, keeps
// the window of cached segments, moves the writer along the segments and asks
// the derived source for each missing byte range. Runs on the I/O thread.
#include "PlayCore/ffmpeg/online/download_policy.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/online/source_zq_resource_base.h"

#include "PlayCore/ffmpeg/net/cache_aggregation.h"
#include "PlayCore/ffmpeg/net/http_connection.h"
#include "PlayCore/ffmpeg/net/offset_math.h"
#include "PlayCore/ffmpeg/core/engine_log.h"

#include "commons/system_helpers.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <cinttypes>
#include <memory>

extern "C" {
#include <libavutil/error.h>
}

namespace zorvi {

using guard = std::lock_guard<std::recursive_mutex>;

uint32_t source_zq_resource_base::default_tick_ms() { return static_cast<uint32_t>(qel::utils::tick_count()); }

// One tick as a sequence of named steps; each test ends the tick as its name
// says. A step takes `lock` for the records it looks at only, never across a
// call to the play or a download.
int source_zq_resource_base::timer(int) {
  // Closed (until asked to open again) or retired: nothing more to do.
  if (shut_ || retired_) return no_download_now;
  if (given_up_with_the_play() || given_up_on_the_play_list()) return no_download_now;
  if (state_ == source_closed || state_ == source_open_failed) return ask_for_play_list();
  const int mode = update_rapid_state();
  if (restart_window_after_switch()) return no_download_now;
  const int writer = writer_segment_;
  const int count = segment_count_;
  if (!writer_within_mode(mode, writer, count)) return no_download_now;
  if (mode != rapid_whole) release_behind_reader();
  if (!update_window(mode, writer)) return no_download_now;
  if (!may_download(writer, count)) return no_download_now;
  return fill_writer_segment(writer, count);
}

bool source_zq_resource_base::given_up_with_the_play() {
  if (play_error() == 0) return false;
  state_ = source_given_up;
  return true;
}

bool source_zq_resource_base::given_up_on_the_play_list() {
  if (state_ != source_opening) return false;
  // The count starts at the first tick that waits, once in the source's life.
  const uint32_t now = tick_ms_();
  if (open_start_ms_ == 0xFFFFFFFFu) {
    open_start_ms_ = now;
    return false;
  }
  if (now - open_start_ms_ <= playlist_timeout_ms) return false;
  state_ = source_given_up;
  ENGINE_LOG(log_debug | log_debug_channel, "%s", "30秒没有获取到播放列表，退出。。。");
  end_play(playlist_timeout_error, "getplaylist time out", 0);
  return true;
}

int source_zq_resource_base::ask_for_play_list() {
  auto request = std::make_shared<source_async_open_ctx>();
  request->url = url_;
  ENGINE_LOG(log_debug | log_debug_channel, "open_i called because of state: %d", static_cast<int>(state_));
  return open_i(request);
}

int source_zq_resource_base::update_rapid_state() {
  int64_t stream_size = 0;
  {
    guard g(lock);
    stream_size = video_info_.total_size;
  }
  const int mode = rapid_state_for(rapid_mode_asked(), stream_size);
  rapid_state_ = mode;
  return mode;
}

bool source_zq_resource_base::restart_window_after_switch() {
  if (!take_resolution_switch()) return false;
  {
    guard g(lock);
    cached_segments.clear();
  }
  ENGINE_LOG(log_status, "ID_RAPID_RATIO: rapid %d ratio %s\n", 0, "0");
  ENGINE_LOG(log_debug | log_debug_channel, "cached ratio %s \n", "0");
  return true;
}

bool source_zq_resource_base::writer_within_mode(int mode, int writer, int count) {
  if (mode == rapid_off) {
    // At most one segment ahead of the reader; the first hold says so once.
    if (writer - current_segment_ <= 1) return true;
    if (count > 2 && !ratio_logged_) {
      ENGINE_LOG(log_status, "ID_RAPID_RATIO: rapid %d ratio %s\n", 1, "");
      ratio_logged_ = true;
    }
    return false;
  }
  size_t cached = 0;
  {
    guard g(lock);
    cached = cached_segments.size();
  }
  ENGINE_LOG(log_status, "ID_RAPID_RATIO: rapid %d ratio %s\n", 0, rapid_ratio_text(cached).c_str());
  return true;
}

bool source_zq_resource_base::may_download(int writer, int count) {
  if (state_ != source_open) return false;
  if (writer >= count && count > 0) return false;  // past the last segment
  bool held = false;
  with_host([&](source_host& host) { held = host.downloads_held(); });
  return !held;
}

int source_zq_resource_base::fill_writer_segment(int writer, int count) {
  std::shared_ptr<cache_aggregation> cache = get_segment_cache(writer);
  std::vector<cache_aggregation::block_list> requests;
  int64_t next = 0;
  const int64_t old_offset = writer_offset_;
  const int r = cache->check_cache_block(old_offset, requests, &next);
  if (r < 0) {
    ENGINE_LOG(log_debug | log_debug_channel, "source_zq_resource_base::timer: check_cache_blocks ret %d", r);
    return r;
  }
  if (next > old_offset) {
    writer_offset_ = next;
    ENGINE_LOG(log_debug, "source_zq_resource_base::timer writer #%d wpos %" PRId64 "\n", writer, next);
  }
  if (next == offset_after(cache->get_range_end())) return finish_writer_segment(writer, old_offset, count);
  if (cache->downloading()) {
    resume_held_download(writer, next);
    return no_download_now;
  }
  ENGINE_LOG(log_info, "source_zq_resource_base::timer #%d wpos %" PRId64 " c/p/i %d/%d/%d\n", writer, old_offset,
           static_cast<int>(requests[1].size()), static_cast<int>(requests[0].size()),
           static_cast<int>(requests[2].size()));
  request_missing_runs(writer, *cache, requests[0]);
  return 0;
}

int source_zq_resource_base::finish_writer_segment(int writer, int64_t old_offset, int count) {
  ENGINE_LOG(log_status, "ID_SEG: evid %s seg %d rt %.1fms evt %d sp %d st %d\n", evid().c_str(), writer,
             play_clock() * 1000.0, 3004, 0, 0);
  if (writer + 1 >= count && count > 0) {
    writer_segment_ = count;
    writer_offset_ = 0;
    ENGINE_LOG(log_debug, "source_zq_resource_base::timer end of file #%d %" PRId64 "\n", count, int64_t{0});
    return AVERROR_EOF;
  }
  ENGINE_LOG(log_debug, "source_zq_resource_base::timer writer pos #%d %" PRId64 "-> #%d 0\n", writer, old_offset,
             writer + 1);
  writer_segment_ = writer + 1;
  writer_offset_ = 0;
  // The next segment is scheduled now, not a tick later: with short
  // segments a tick per step would starve the reader at every boundary.
  post_timer_step();
  return 0;
}

void source_zq_resource_base::request_missing_runs(int writer, cache_aggregation& cache,
                                                   const cache_aggregation::block_list& missing) {
  const int skip = accelerator_failures.count(writer) ? 1 : 0;
  for (const cache_aggregation::block& run : missing) {
    // Within the window ahead of the reader; the rest comes as it reads on.
    const int64_t limit = download_limit(writer, run->get_start());
    if (limit < 0) continue;
    auto request = std::make_shared<source_async_read_ctx>(!skip);
    request->first = request->current = run->get_start();
    // Never open-ended: to the run's end (the segment's, as far as it is
    // known) or the window's, whichever comes first.
    const int64_t run_end = run->get_end() < 0 ? cache.get_range_end() : run->get_end();
    request->last = std::min(run_end, limit);
    request->segment = writer;
    ENGINE_LOG(log_debug | log_debug_channel, "download segment:%d \n", writer);
    if (download_i(request) >= 0) {
      cache.set_downloading(true);
      ENGINE_LOG(log_info, "source_zq_resource_base::timer schedule #%d [%" PRId64 ", %" PRId64 "]\n", writer,
               request->first, request->last);
    }
  }
}

bool source_zq_resource_base::update_window(int mode, int writer) {
  guard g(lock);
  const bool listed = std::find(cached_segments.begin(), cached_segments.end(), writer) != cached_segments.end();
  if (listed || writer >= segment_count_) return true;
  const bool alive = mode == rapid_window && accelerator_alive();
  const window_step step = window_step_for(mode, alive, cached_segments.size(), acc_clean_pending_);
  switch (step) {
    case window_step::hold:
      ENGINE_LOG(log_debug | log_debug_channel, "acc is not working, current seg:%d, returned\n", writer);
      return false;
    case window_step::clean_then_add:
      ENGINE_LOG(log_info, "acc is not working, and segment cout need to clean\n");
      ENGINE_LOG(log_debug | log_debug_channel, "%s", "acc is not working, and segment cout need to clean\n");
      clean_old_segments();
      acc_clean_pending_ = false;
      cached_segments.push_back(writer);
      return true;
    case window_step::add:
    case window_step::add_then_clean: {
      cached_segments.push_back(writer);
      if (mode == rapid_window && !alive) {
        ENGINE_LOG(log_debug | log_debug_channel, "acc is not working, but need to add segment:%d\n", writer);
        return true;
      }
      const int listed_now = static_cast<int>(cached_segments.size());
      ENGINE_LOG(log_info, "add download segment:%d, total count%d\n", writer, listed_now);
      ENGINE_LOG(log_debug | log_debug_channel, "add download segment:%d, total count%d\n", writer, listed_now);
      if (step == window_step::add_then_clean) clean_old_segments();
      return true;
    }
  }
  return true;
}

int64_t source_zq_resource_base::window_end(int n) {
  int64_t reader_at = 0;
  {
    guard g(lock);
    const std::vector<segment_info>& records = video_info_.segments;
    auto start_of = [&](int s) { return s >= 0 && s < static_cast<int>(records.size()) ? records[s].offset : 0; };
    reader_at = start_of(current_segment_) + read_offset_ - start_of(n);
  }
  return reader_at + download_window(byte_rate_) - 1;
}

int64_t source_zq_resource_base::download_limit(int writer, int64_t first) {
  const int64_t window = download_window(byte_rate_);
  const int64_t ahead = first - (window_end(writer) + 1 - window);  // of the reader
  const int64_t allowed = download_allowance(ahead, window);
  return allowed > 0 ? first + allowed - 1 : -1;
}

void source_zq_resource_base::resume_held_download(int n, int64_t next) {
  std::shared_ptr<http_connection> running;
  get_connection(n, running);
  if (running && running->is_held() && download_limit(n, next) >= 0) running->resume_reading();
}

void source_zq_resource_base::release_behind_reader() {
  const int64_t before = read_offset_ - kept_behind_reader;
  if (before <= 0) return;
  guard g(lock);
  if (std::shared_ptr<cache_aggregation> cache = find_cache_locked(current_segment_)) cache->release_before(before);
}

void source_zq_resource_base::clean_old_segments() {
  guard g(lock);
  if (cached_segments.empty()) return;
  const int reader = current_segment_;
  const int victim = old_segment_victim(cached_segments, reader, writer_segment_);
  if (victim >= 0 && release_segment_cache(victim)) {
    ENGINE_LOG(log_info, "timer::delete old segment:%d, current read segment:%d\n", victim, reader);
    ENGINE_LOG(log_debug | log_debug_channel, "timer::delete old segment:%d, current read segment:%d\n", victim, reader);
    cached_segments.erase(std::find(cached_segments.begin(), cached_segments.end(), victim));
  }
  ENGINE_LOG(log_info, "after modified,cached segment count:%d\n", static_cast<int>(cached_segments.size()));
  ENGINE_LOG(log_debug | log_debug_channel, "after modified,cached segment count:%d\n", static_cast<int>(cached_segments.size()));
}

int source_zq_resource_base::on_segment_data(const boost::system::error_code&,
                                             std::shared_ptr<source_async_read_ctx>& request,
                                             const std::shared_ptr<http_connection>& connection) {
  if (!request) return err_refused;
  const int result = request->result();
  if (result >= 0) mark_progress();
  std::shared_ptr<cache_aggregation> cache = get_segment_cache(request->segment);
  cache->complete_range(request->first, request->current, result);
  // A connection closed by its owner (a reply cut where the range ends) says
  // no more either; a finished reply whose last pieces wait for room in the
  // window still has bytes to give.
  http_parser* reply = connection ? connection->parser().get() : nullptr;
  const bool response_over =
      connection && (connection->is_closed() ||
                     (reply && (reply->is_erroneous() || (reply->is_finished() && reply->body().empty()))));
  if (response_over || result < 0) {
    cache->set_downloading(false);
    release_connection(request->segment, connection);
    // A finished download moves the scheduler on at once; a failed one is
    // tried again on the next tick.
    if (result >= 0) post_timer_step();
  }
  return 0;
}

void source_zq_resource_base::post_timer_step() {
  std::shared_ptr<source_zq_resource_base> self = shared_from_this();
  boost::asio::post(io_service(), [self] { self->timer(0); });
}

}  // namespace zorvi
