// How the demuxer uses an online source: open (wait for the play list),
// read from the reader segment's cache, seek inside it, ask what is cached,
// and close; and the seek hand-over that moves the downloader.
#include "PlayCore/ffmpeg/online/download_policy.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/online/source_zq_resource_base.h"

#include "PlayCore/ffmpeg/net/cache_aggregation.h"
#include "PlayCore/ffmpeg/net/http_connection.h"
#include "PlayCore/ffmpeg/net/io_thread_call.h"
#include "PlayCore/ffmpeg/core/engine_log.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <memory>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

namespace zorvi {

using guard = std::lock_guard<std::recursive_mutex>;

// Sends nothing itself: it waits until the source is open or given up, or until the source is
// retired or the play is stopping. A failed attempt does not end the wait, so a later attempt can
// still succeed within the limit.
int source_zq_resource_base::open(std::shared_ptr<source_async_open_ctx>& request, int limit_ms) {
  if (!request || request->url.empty()) return err_refused;
  // A closed source opens again now that it is asked to.
  if (shut_.exchange(false)) post_timer_step();
  request->set_wait(true);
  request->wait_until(limit_ms, [this] {
    const int s = state_;
    if (s == source_open || s == source_given_up || retired_) return true;
    bool stopping = false;
    with_host([&](source_host& host) { stopping = host.play_stopping(); });
    return stopping;
  });
  int result = 0;
  // A time-out is reported ahead of a failed state, even when both hold.
  if (request->timed_out()) {
    result = open_timed_out;
  } else if (state_ == source_open_failed) {
    result = err_failed;
  }
  request->set_result(result);
  return result;
}

// Copies what the cache has at the read position and moves the position by the bytes delivered,
// not by those asked for: 300 of 500 bytes at offset 1000 leave it at 1300. On a refusal by the
// first two checks n is left untouched.
int source_zq_resource_base::read(unsigned char* buf, int size, int& n) {
  if (!buf || size <= 0) return err_bad_argument;
  if (state_ != source_open) return err_not_open;
  n = 0;
  const int reader = current_segment_;
  // A segment count of 0 is not yet known and must not be taken for the end of the media.
  if (segment_count_ >= 1 && reader >= segment_count_) {
    ENGINE_LOG(log_debug, "source_zq_resource_base::read reader pos #%d EOF encountered\n", reader);
    return AVERROR_EOF;
  }
  std::shared_ptr<cache_aggregation> cache = get_segment_cache(reader);
  const int64_t from = read_offset_;
  const int r = cache->get_cache_block(from, buf, size, &n);
  read_offset_ = from + n;
  ENGINE_LOG(log_debug,
           "source_zq_resource_base::read get_cache_block #%d need %d bytes range [%" PRId64 "-%" PRId64
           "] ret %d got %d rdpos %" PRId64 "\n",
           reader, size, from, from + n - 1, r, n, from + n);
  // The tag is the "segment done" flag: the reader reached its segment's end.
  if (r == err_out_of_range || cache->get_range_end() <= from + n) set_tag(1);
  if (r < 0 || n == 0) ENGINE_LOG(log_debug, "source_zq_resource_base::read < 0\n");

  if (rapid_state_ == rapid_off) {
    // Keep at most two segments; never drop the one being read.
    guard g(lock);
    // At most one segment goes per read, and only the oldest. If that is the reader's own, or it
    // has no cache, the list stays as it is.
    if (cached_segments.size() > 2 && cached_segments.front() != reader &&
        release_segment_cache(cached_segments.front())) {
      cached_segments.pop_front();
    }
  } else if (rapid_state_ == rapid_window) {
    bool full = false;
    {
      guard g(lock);
      full = cached_segments.size() >= accelerator_window && cached_segments.front() != reader;
    }
    // This only leaves a mark; no cache is released here. The accelerator is asked after the lock
    // has been given up.
    if (full && !accelerator_alive()) acc_clean_pending_ = true;
  }
  return r;
}

// Frees the blocks but leaves the cache object in place, so a reader holding it keeps a valid
// object. The return value tells whether there was a cache at all. read calls this with the lock
// already held.
bool source_zq_resource_base::release_segment_cache(int n) {
  guard g(lock);
  std::shared_ptr<cache_aggregation> cache = find_cache_locked(n);
  if (!cache) return false;
  cache->release_from(0, 0x7FFFFFFF);
  ENGINE_LOG(log_info, "delete old segments:%d", n);
  return true;
}

// Moves the read position at once and leaves the downloader to follow on the I/O thread. The
// offset counts within the current segment; a negative one is refused with the same code as a
// source that is not open.
int source_zq_resource_base::seek(int64_t& pos, int64_t offset, int whence) {
  ENGINE_LOG(log_debug | log_debug_channel, "source_zq_resource_base::seek: off=%" PRId64 ", way=%d", offset, whence);
  if (state_ != source_open || offset < 0) return err_not_open;
  const int64_t old_offset = read_offset_;
  read_offset_ = offset;
  if (whence == 0) pos = offset;
  bool by_bytes = false;
  // While a byte seek is pending, the downloader is not moved from here.
  with_host([&](source_host& host) { by_bytes = host.byte_seek_pending(); });
  if (!by_bytes) {
    const int reader = current_segment_;
    // The posted call owns the source and has its own copies of segment and offset, so neither a
    // close nor a later seek changes what it works on.
    std::shared_ptr<source_zq_resource_base> self = shared_from_this();
    boost::asio::post(io_service(), [self, reader, offset] { self->inform_writer_seeking(reader, offset); });
    ENGINE_LOG(log_debug, "source_zq_resource_base::seek #%d %" PRId64 "-> #%d %" PRId64 " ret %d\n", reader,
             old_offset, reader, offset, 0);
  }
  return 0;
}

void source_zq_resource_base::set_segment_nth(int n) {
  if (!in_range(n)) return;
  ENGINE_LOG(log_debug, "source_zq_resource_base::set_segment_nth #%d %" PRId64 "-> #%d 0\n",
           static_cast<int>(current_segment_), static_cast<int64_t>(read_offset_), n);
  current_segment_ = n;
  // Offsets count within a segment, so the old one would be meaningless in the new segment.
  read_offset_ = 0;
}

// Blocks until the I/O thread has answered. Callers should not hold the lock meanwhile, since work
// on that thread may need it.
int source_zq_resource_base::check_cache(int segment, int64_t offset, int& out) {
  if (segment < 0 || offset < 0 || segment >= segment_count_) return err_bad_argument;
  out = 0;
  get_segment_cache(segment);
  auto request = std::make_shared<source_async_check_cache_ctx>();
  request->segment = segment;
  request->offset = offset;
  // The answer comes from the I/O thread, in step with the downloads.
  if (!call_on_io_thread(io_service(), [this, &request] { check_cache_i(request); })) return err_failed;
  out = request->length;
  return request->result();
}

// Ready when the rest of the segment is cached, or when enough bytes lie ahead of the reader. If
// the play calls for 400000 bytes but half the download window is 300000, then 250000 cached plus
// 50000 asked are enough.
int source_zq_resource_base::is_data_ready(int bytes, int seconds) {
  int64_t segment_size = 0;
  int64_t stream_size = 0;
  double duration = 0.0;
  const int reader = current_segment_;
  {
    guard g(lock);
    if (!video_info_.size_known || video_info_.segments.empty()) return 0;
    // Past the last segment a read answers at once: the end of the media.
    if (!in_range(reader) || reader >= static_cast<int>(video_info_.segments.size())) return 1;
    segment_size = video_info_.segments[reader].size;
    stream_size = video_info_.total_size;
    duration = video_info_.duration;
  }
  int cached = 0;
  // Called after the lock is released, because check_cache waits for the I/O thread.
  check_cache(reader, read_offset_, cached);
  if (read_offset_ + cached >= segment_size) return 1;
  // Never more than the downloads may hold ahead of the reader: a play
  // whose service announces a huge stream must still start.
  const double threshold =
      std::min(ready_threshold(stream_size, seconds, duration), static_cast<double>(download_window(byte_rate_) / 2));
  return cached + bytes >= threshold ? 1 : 0;
}

int source_zq_resource_base::close(std::shared_ptr<source_async_close_ctx>& request, int) {
  // Also while it opens: a play-list reply must find its request ended.
  if (!request || state_ == source_closed) return err_bad_argument;
  // Synchronous or not, the connections and the window are the I/O thread's.
  // A thread stuck in a handler leaves the source as it is: the close fails.
  if (!call_on_io_thread(io_service(), [this, &request] { close_now(request); })) {
    ENGINE_LOG(log_info, "source_zq_resource_base::close: the I/O thread is stuck\n");
    return err_failed;
  }
  return request->result();
}

int source_zq_resource_base::close_now(std::shared_ptr<source_async_close_ctx>& request) {
  // Set before the requests are ended, and cleared again only when open is called.
  shut_ = true;
  end_requests();
  {
    guard g(lock);
    for (auto& entry : segment_caches) {
      // The entries stay in the map and are emptied, so a shared pointer taken earlier still
      // refers to the cache in use.
      entry.second->reset();
      entry.second->set_downloading(false);
      // A later open reads again; an abort ended only the reads before.
      entry.second->abort = 0;
    }
  }
  current_segment_ = 0;
  read_offset_ = 0;
  writer_segment_ = 0;
  writer_offset_ = 0;
  // on_opened rereads a held play list only from this state. The signal follows last, when
  // everything is back at the start.
  state_ = source_closed;
  request->set_result(0);
  request->signal();
  return 0;
}

// Compares where downloading would have to go on after the seek with where the present task would
// go on. If both lead to the same gap, the running connection is kept; otherwise it is closed and
// the writer moved. It touches connections and the writer's position, so it belongs on the I/O
// thread.
int source_zq_resource_base::inform_writer_seeking(int segment, int64_t offset) {
  if (!in_range(segment)) return err_out_of_range;
  {
    guard g(lock);
    if (offset < 0 || segment >= static_cast<int>(video_info_.segments.size()) ||
        offset >= video_info_.segments[segment].size) {
      // Not an error: the target lies outside the known segments or past the segment's end, so the
      // downloader stays where it is.
      return 1;
    }
  }
  ENGINE_LOG(log_debug | log_debug_channel, "%s", "check desired cont pos...");
  int ds = 0;
  int64_t d_offset = 0;
  int r = check_cont_pos(segment, offset, ds, d_offset);
  if (r < 0) {
    ENGINE_LOG(log_debug | log_debug_channel, "seek1 to #%d, %" PRId64 " failed. ret=%d", segment, offset, r);
    return r;
  }
  ENGINE_LOG(log_debug | log_debug_channel, "%s", "check current task cont pos...");
  const int writer = writer_segment_;
  const int64_t w_offset = writer_offset_;
  int cs = 0;
  int64_t c_offset = 0;
  r = check_cont_pos(writer, w_offset, cs, c_offset);
  if (r < 0) {
    ENGINE_LOG(log_debug | log_debug_channel, "seek2 to #%d, %" PRId64 " failed. ret=%d", writer, w_offset, r);
    return r;
  }
  bool preloaded = false;
  {
    guard g(lock);
    // ds equals the segment count when nothing is left to fetch, hence the bounds check.
    preloaded = ds >= 0 && ds < static_cast<int>(preload_bits.size()) && preload_bits[ds];
  }
  // If the reader seeks to 5000 and bytes up to 7999 are cached, the wanted gap starts at 8000. A
  // writer heading for 8000 in the same segment is already right, unless that segment is marked as
  // preloaded.
  if (ds == cs && d_offset == c_offset && !preloaded) {
    ENGINE_LOG(log_debug | log_debug_channel, "智能判断：seek点下载任务与当前重合[%d, %" PRId64 "]，下载继续 :)", ds, d_offset);
    return 0;
  }
  ENGINE_LOG(log_debug | log_debug_channel, "智能判断：seek点后续下载位置与当前任务不符[%d, %" PRId64 "]!=[%d, %" PRId64
                  "]，下载取消，建立新下载连接。。。",
                  ds, d_offset, cs, c_offset);
  if (in_range(cs)) {
    // The old task is ended completely, flag, connection and slot, before the writer moves; the
    // timer step below then starts from the new position.
    get_segment_cache(cs)->set_downloading(false);
    std::shared_ptr<http_connection> running;
    get_connection(cs, running);
    if (running) {
      running->close(true, false);
      release_connection(cs, running);
    }
  }
  ENGINE_LOG(log_info,
           "source_zq_resource_base::inform_writer_seeking #%d %" PRId64 "-> #%d %" PRId64
           " should_close_conn %d(ret=%d)\n",
           cs, c_offset, ds, d_offset, 1, r);
  writer_segment_ = ds;
  writer_offset_ = d_offset;
  timer(0);
  return 0;
}

// Finds the first byte not yet cached at or after a position, walking on through the later
// segments. If segment 1 is complete from the offset on and segment 2 lacks bytes from 500, the
// answer is [2, 500]. With nothing missing it is [segment_count_, 0].
int source_zq_resource_base::check_cont_pos(int segment, int64_t offset, int& out_segment, int64_t& out_offset) {
  out_segment = segment_count_;
  out_offset = 0;
  int64_t at = offset;
  // Only the first segment is searched from the given offset; each later one starts at 0.
  for (int s = segment; s < segment_count_; ++s, at = 0) {
    std::shared_ptr<cache_aggregation> cache = get_segment_cache(s);
    std::vector<cache_aggregation::block_list> requests;
    int64_t next = 0;
    const int r = cache->check_cache_block(at, requests, &next);
    if (r < 0) return r;
    if (next <= cache->get_range_end()) {
      // In window mode a gap more than one segment from the reader is not worth a move: with the
      // reader in 3, a gap in 5 yields the writer's own segment at 0. When both lookups of
      // inform_writer_seeking end here, they agree and the download goes on.
      if (rapid_state_ == rapid_window && std::abs(s - current_segment_) > 1) {
        out_segment = writer_segment_;
        out_offset = 0;
        ENGINE_LOG(log_debug | log_debug_channel, "%s", "no need to switch download segment\n");
        return 0;
      }
      out_segment = s;
      out_offset = next;
      break;
    }
  }
  ENGINE_LOG(log_debug | log_debug_channel, "check_cont_pos [%d, %" PRId64 "] -> [%d, %" PRId64 "]", segment, at, out_segment, out_offset);
  return 0;
}

}  // namespace zorvi
