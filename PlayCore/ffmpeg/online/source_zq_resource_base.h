#pragma once
// The base of the segmented online sources: media that a web service hands
// out as a play list of numbered segments, each fetched over HTTP in byte
// ranges into its own block cache, read by the demuxer as one byte stream.
//
// A derived source supplies the service's part through four operations:
//   open_i       send the play-list request (the timer calls it in states 0
//                and 3); its reply handler fills video_info, the segment
//                count and the state (2 opened, 3 failed);
//   on_opened    continue after the play list;
//   download_i   fetch one byte range of one segment; the data handler puts
//                the bytes into get_segment_cache(n), advances the request's
//                `current`, and calls on_segment_data for every piece and at
//                the end of the response;
//   print_info   print the service's reply for "dump source metainfo";
// and may replace the stream-type conversion and comparison, the readiness
// test and on_segment_data.
//
// The play reaches the source through its host (source::set_host), and the
// source reaches the play only there: what the host is not given cannot be
// touched by a reply that comes late. HTTP handlers hold the source weakly
// (segment_get.h, reply_handler), so a source the play dropped goes at once;
// close ends every request under way, and a closed source opens again only
// when it is asked to (open), a retired one never.
//
// Threads. The demuxer thread opens, reads, seeks, checks and closes. The
// engine's I/O thread (io_service()) runs the timer with the download
// scheduler, the posted halves of check_cache, seek and close, and every HTTP
// handler. `lock` guards the caches, the connections, the list of cached
// segments, the segment records and the preload bits. A blocked read waits
// inside its segment's cache, never on `lock`. The reader belongs to the
// demuxer thread and the writer to the I/O thread; both are atomic so that
// the other side and the dumps may read them.
#include "PlayCore/ffmpeg/online/source_async_requests.h"
#include "PlayCore/ffmpeg/online/vlpt_video_info_ext.h"
#include "PlayCore/ffmpeg/source/source.h"

#include <boost/asio/io_context.hpp>
#include <boost/logic/tribool.hpp>
#include <boost/noncopyable.hpp>
#include <boost/system/error_code.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace zorvi {

class buffer;
class cache_aggregation;
class http_connection;

class source_zq_resource_base : boost::noncopyable,
                                public std::enable_shared_from_this<source_zq_resource_base>,
                                public source {
 public:
  // The kind of this base; the derived sources set their own.
  static constexpr int base_kind = 2;
  // No play list this long after the first tick in state 1: give up.
  static constexpr uint32_t playlist_timeout_ms = 30000;
  // The error word of that time-out.
  static constexpr int playlist_timeout_error = static_cast<int>(0xFFFF07D3u);
  // open's result when its time limit passed.
  static constexpr int open_timed_out = -138;
  // The timer's result for a tick that starts no download.
  static constexpr int no_download_now = -1;
  // Rapid mode 1 keeps at most this many segments while the accelerator runs.
  static constexpr size_t accelerator_window = 8;

  source_zq_resource_base();
  ~source_zq_resource_base() override;

  // zorvi::source, in its order.
  std::string evid() override;
  void set_segment_nth(int n) override;
  int current_segment() override;
  int segment_count() override;
  int segment_for_time(int64_t seconds) override;
  int get_segment(int n, segment_info& out) override;
  video_marks marks() override;
  void set_segment_start(double seconds) override;
  double segment_start() override;
  // Waits (the timer opens) until opened or given up, the play stops, or
  // limit_ms passes when positive: 0, err_failed when the open failed,
  // open_timed_out.
  int open(std::shared_ptr<source_async_open_ctx>& request, int limit_ms) override;
  int read(unsigned char* buf, int size, int& n) override;
  // The offset is always one inside the reader's segment.
  int seek(int64_t& pos, int64_t offset, int whence) override;
  // flags non-zero: asynchronous.
  int close(std::shared_ptr<source_async_close_ctx>& request, int flags) override;
  int size(int64_t& out) override;
  int dump(const std::vector<std::string>& args, std::ostream& out) override;
  int timer(int ms) override;
  int is_data_ready(int bytes, int seconds) override;
  int64_t total_size() override;
  int64_t download_position() override;
  void abort() override;
  // The next open reads the held play list again (a derived source that
  // holds one takes that path in open_i).
  void switch_stream_type(const std::string& type) override;
  // Takes the host back and closes the source on its I/O thread, without
  // waiting; it never opens again.
  void retire() override;

  // What the segmented sources share beyond the play's interface.
  // The stream type asked for (a derived source translates the service's
  // name for it).
  virtual void set_stream_type(const std::string& type);
  // Kept for the order of these sources' operations; none gives them a value (0).
  virtual int64_t reserved_value64();
  virtual int reserved_value();
  // The "segment done" flag: 1 once the reader reached its segment's end.
  virtual void set_tag(int tag);
  virtual int get_tag();
  // The service's information on the video: its segment records, duration and marks.
  virtual vlpt_video_info_ext* video_info();
  // The bytes cached without a hole from (segment, offset) on into out.
  virtual int check_cache(int segment, int64_t offset, int& out);
  // True when a ranks at least as high as b; indeterminate when a name is empty.
  virtual boost::logic::tribool compare_stream_type(const std::string& a, const std::string& b);
  virtual void set_current_segment(int n);

  // Its own operations.
  virtual int dump_cache(int n);
  virtual int dump_metainfo(std::ostream& out);
  virtual int request_range(int n, int64_t first, int64_t last);
  virtual int set_cache_dump_path(int n, const std::string& path);
  virtual int drop_cache(int n);
  // The cache of segment n, created on first use.
  virtual std::shared_ptr<cache_aggregation> get_segment_cache(int n);
  virtual int on_opened(std::shared_ptr<source_async_open_ctx>& request, bool async);
  virtual int open_i(std::shared_ptr<source_async_open_ctx>& request);
  virtual int download_i(std::shared_ptr<source_async_read_ctx>& request);
  virtual int inform_writer_seeking(int segment, int64_t offset);
  virtual int update_segment_size(int n, int64_t size);
  virtual int set_connection(int n, const std::shared_ptr<http_connection>& connection);
  virtual int release_connection(int n, const std::shared_ptr<http_connection>& connection);
  virtual int get_connection(int n, std::shared_ptr<http_connection>& out);
  // The first byte from (segment, offset) on that is not cached.
  virtual int check_cont_pos(int segment, int64_t offset, int& out_segment, int64_t& out_offset);
  virtual int check_cache_i(std::shared_ptr<source_async_check_cache_ctx>& request);
  virtual int assign_locked(std::shared_ptr<buffer>& slot, const std::shared_ptr<buffer>& value);
  virtual int print_buffer(std::ostream& out, const std::shared_ptr<buffer>& b);
  virtual int on_segment_data(const boost::system::error_code& error, std::shared_ptr<source_async_read_ctx>& request,
                              const std::shared_ptr<http_connection>& connection);
  virtual int print_info(std::ostream& out);
  virtual int reserved_slot();

  // Frees one cached segment of the window (the scheduler's clean-up).
  void clean_old_segments();
  // Turns the cached data of segment n back into holes; false without a cache.
  bool release_segment_cache(int n);
  // Frees what the reader has left far enough behind in its segment.
  void release_behind_reader();
  // Where segment n's bytes are fetched, as an address request named it;
  // empty to have it asked again. Ignored for n outside the records.
  void set_cdn_address(int n, const std::string& address);
  // Whether segment n is being fetched ahead through the accelerator.
  void set_preloading(int n, bool preloading);

  // The last byte of segment n that downloads may hold now: the download
  // window ahead of the reader ends there.
  int64_t window_end(int n);
  // The bytes every segment's cache holds.
  int64_t cached_bytes();

  // Read by the tests and the derived sources.
  int writer_segment() const { return writer_segment_; }
  int64_t writer_offset() const { return writer_offset_; }
  int64_t read_offset() const { return read_offset_; }
  int rapid_state() const { return rapid_state_; }
  std::deque<int> cached_segments_copy();
  boost::asio::io_context& io_service();

 protected:
  // A cache that exists already; null otherwise. Under `lock`.
  std::shared_ptr<cache_aggregation> find_cache_locked(int n);
  bool in_range(int n) const { return n >= 0 && n < segment_count_; }

  // The play's side, through the host while there is one (source_host).
  void mark_progress();
  int play_error();  // 0 without a host
  double play_clock();
  void end_play(int error_word, const char* reason, int code);
  void tell_segment_count(int n);
  // A setting for this play only (option_backup); nothing without a host.
  void set_play_option(int& field, int value);
  // Rapid downloads for this play only, the same way.
  void set_location_rapid_mode(bool on);
  // What the play asks of the downloads; nothing without a host.
  bool rapid_mode_asked();
  bool take_resolution_switch();

  // Set by switch_stream_type, taken by the derived source's next open_i:
  // that open reads the held play list again.
  bool take_reparse() { return reparse_pending_.exchange(false); }
  // While a held play list is read again, the status lines say
  // "ID_CONTINUANCE" instead of "ID_DURATION".
  bool reparsing() const { return reparsing_; }
  bool reparsing_ = false;  // I/O thread only

  // Requests of the open (play lists, item information) are ended by close
  // with the segments' connections.
  virtual void end_open_requests();
  bool accelerator_alive();
  // Milliseconds of the tick clock, wrapping at 2^32 (a test may replace it).
  static uint32_t default_tick_ms();
  uint32_t (*tick_ms_)() = default_tick_ms;

  int kind_ = base_kind;
  std::string stream_type_in_play_;
  std::string password_;
  int tag_ = 0;
  std::atomic<int> current_segment_{0};
  std::atomic<int> segment_count_{1};
  std::string evid_;
  std::string stream_coding_ = "h264";
  std::string ticket_;
  vlpt_video_info_ext video_info_;
  std::recursive_mutex lock;
  std::map<int, std::shared_ptr<cache_aggregation>> segment_caches;
  std::map<int, std::shared_ptr<http_connection>> connections;
  std::map<int, int> accelerator_failures;  // I/O thread only
  std::deque<int> cached_segments;          // in the order their downloads began
  std::vector<bool> preload_bits;
  std::atomic<int> writer_segment_{0};
  std::atomic<int64_t> writer_offset_{0};
  std::atomic<int64_t> read_offset_{0};
  std::atomic<int> byte_rate_;
  std::atomic<int> rapid_state_{0};
  std::atomic<bool> acc_clean_pending_{false};
  uint32_t open_start_ms_ = 0xFFFFFFFFu;  // I/O thread only
  bool ratio_logged_ = false;             // I/O thread only
  std::atomic<bool> reparse_pending_{false};
  // Closed and not asked to open since: the timer leaves it closed.
  std::atomic<bool> shut_{false};
  std::atomic<bool> retired_{false};

 private:
  int close_now(std::shared_ptr<source_async_close_ctx>& request);
  // Closes every connection and the open's requests (I/O thread).
  void end_requests();
  // Runs timer(0) on the I/O thread, after what runs there now.
  void post_timer_step();

  // The timer's steps, in their order (source_zq_scheduler.cpp). The
  // "given up" and "restart" steps end the tick when they return true, the
  // other tests when they return false; the int steps give its result.
  // The play failed: the source gives up.
  bool given_up_with_the_play();
  // No play list within playlist_timeout_ms of the first tick that waits for
  // it: the source gives up and ends the play.
  bool given_up_on_the_play_list();
  // Sends the play-list request (open_i); its result.
  int ask_for_play_list();
  // The rapid state for the stream in play, from what the play asks.
  int update_rapid_state();
  // The play switched its resolution: the window of cached segments starts
  // over, and this tick starts nothing.
  bool restart_window_after_switch();
  // Without rapid mode the writer runs at most one segment ahead of the
  // reader (the first hold logs the ratio line, once); the rapid modes log
  // the window's ratio at every tick.
  bool writer_within_mode(int mode, int writer, int count);
  // The writer's segment joins the window of cached segments, which may free
  // an old one first or after; false: start no download now.
  bool update_window(int mode, int writer);
  // Open, the writer not past the last segment, and the play not holding
  // its demuxer.
  bool may_download(int writer, int count);
  // Moves the writer over what its segment holds, on to the next segment
  // once it is complete, resumes a held download or asks for what is
  // missing. The tick's result.
  int fill_writer_segment(int writer, int count);
  // The writer's segment is complete: the writer moves to the next one (a
  // step is posted for it), or past the last (AVERROR_EOF).
  int finish_writer_segment(int writer, int64_t old_offset, int count);
  // One download per missing run (check_cache_block's first list), each
  // within the window ahead of the reader.
  void request_missing_runs(int writer, cache_aggregation& cache, const std::list<std::shared_ptr<buffer>>& missing);

  // The last byte of the writer segment a download from `first` may ask
  // for now, keeping the download within its window ahead of the reader; -1:
  // none now.
  int64_t download_limit(int writer, int64_t first);
  // A download of segment n held by a full window reads on once a download
  // from `next` may ask for more.
  void resume_held_download(int n, int64_t next);
};

}  // namespace zorvi
