#pragma once
// The byte source the demuxer reads through. Covers a plain local file and
// segmented online media; a single-file source answers the segment
// operations with one segment that starts at 0 seconds. What only the
// segmented sources use among themselves (stream-type ranking, the cache
// check, the online video information) lives in their base,
// online/source_zq_resource_base.h.
#include "PlayCore/ffmpeg/source/segment_info.h"
#include "PlayCore/ffmpeg/source/source_host.h"
#include "PlayCore/ffmpeg/source/source_request.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace zvcommon {
class iosm;
}

namespace zorvi {

// Source states.
enum source_state {
  source_closed = 0,
  source_opening = 1,
  source_open = 2,
  source_open_failed = 3,
  source_given_up = 4,
};

// What the play takes from an online video's information: the content's
// start and end marks (milliseconds, -1: none) and the total duration
// (seconds, 0: unknown).
struct video_marks {
  int head_ms = -1;
  int tail_ms = -1;
  double duration = 0.0;
};

class source {
 public:
  source() = default;
  source(const source&) = delete;
  source& operator=(const source&) = delete;
  virtual ~source();

  // The play's stream-type switch: the type asked for, and the next open
  // of a segmented source reads its held play list again instead of asking
  // the service.
  virtual void switch_stream_type(const std::string& type);
  virtual std::string evid();
  virtual void set_segment_nth(int n);
  virtual int current_segment();
  virtual int segment_count();
  virtual int segment_for_time(int64_t seconds);
  virtual int get_segment(int n, segment_info& out);
  // An online video's content marks and duration, read under the source's
  // lock; none for a file.
  virtual video_marks marks();
  virtual void set_segment_start(double seconds);
  virtual double segment_start();
  virtual int open(std::shared_ptr<source_async_open_ctx>& request, int segment);
  // Up to size bytes into buf; n = bytes read. AVERROR_EOF at the end.
  virtual int read(unsigned char* buf, int size, int& n);
  // whence 0 from the start, 1 from the current position, 2 from the end.
  virtual int seek(int64_t& pos, int64_t offset, int whence);
  virtual int close(std::shared_ptr<source_async_close_ctx>& request, int flags);
  virtual int size(int64_t& out);
  virtual int tell(int64_t& out);
  // The "dump source" command with the words after "source".
  virtual int dump(const std::vector<std::string>& args, std::ostream& out);
  virtual int timer(int ms);
  // Non-zero when enough is there to go on reading: the bytes at hand ahead of
  // the reader, plus bytes counted as there already, cover seconds of the
  // media (never less than the source's own minimum). The demuxer asks (0, 0)
  // before it opens, a buffering play (0, 3) before it goes on.
  virtual int is_data_ready(int bytes, int seconds);
  virtual int64_t total_size();
  virtual int64_t download_position();
  virtual int is_local();
  virtual void abort();
  // The play is done with this source (it stopped, or another location
  // replaced this one): the host is taken back and work under way ends.
  virtual void retire();

  // The play this source serves (null: none). A host call under way on
  // another thread ends before a new host is set.
  void set_host(source_host* host);

  const std::string& url() const { return url_; }
  void set_url(const std::string& url) { url_ = url; }
  int status() const { return status_; }
  int state() const { return state_; }
  const std::string& requested_stream_type() const { return requested_stream_type_; }
  zvcommon::iosm* io_pool() const { return io_pool_; }
  void set_io_pool(zvcommon::iosm* pool) { io_pool_ = pool; }

 protected:
  // Runs call(host) when the source has a host; false when it has none.
  template <class Call>
  bool with_host(Call&& call) {
    std::lock_guard<std::recursive_mutex> guard(host_lock_);
    if (!host_) return false;
    call(*host_);
    return true;
  }

  zvcommon::iosm* io_pool_ = nullptr;
  std::string url_;
  std::atomic<int> status_{0};  // 4: cannot be opened, 6: failed otherwise (network sources)
  // The network sources change these on their I/O thread while the demuxer reads them.
  std::atomic<int> state_{source_closed};
  std::string requested_stream_type_;

 private:
  std::recursive_mutex host_lock_;
  source_host* host_ = nullptr;
};

}  // namespace zorvi
