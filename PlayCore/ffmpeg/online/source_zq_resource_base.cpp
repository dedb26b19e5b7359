// The online source base: its records, caches, connections and dumps.
// Reading and seeking are in source_zq_reading.cpp, the download scheduler in
// source_zq_scheduler.cpp.
#include "PlayCore/ffmpeg/online/source_zq_resource_base.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/online/download_policy.h"

#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/zorvi_gctx.h"
#include "PlayCore/ffmpeg/net/accelerator_link.h"
#include "PlayCore/ffmpeg/net/cache_aggregation.h"
#include "PlayCore/ffmpeg/net/http_connection.h"
#include "PlayCore/ffmpeg/core/option_backup.h"
#include "PlayCore/ffmpeg/net/io_thread_call.h"
#include "PlayCore/ffmpeg/core/engine_log.h"

#include <cinttypes>
#include <cstdlib>
#include <memory>

namespace zorvi {

using guard = std::lock_guard<std::recursive_mutex>;

// The first value of byte_rate_ is taken from the config here; every other member starts from its
// initializer in the header. A new source therefore reports one segment, with reader and writer
// both on segment 0, while it still holds no segment record.
source_zq_resource_base::source_zq_resource_base() : byte_rate_(config::instance()->net_read_size) {}

source_zq_resource_base::~source_zq_resource_base() = default;

boost::asio::io_context& source_zq_resource_base::io_service() {
  // The source's own pool comes first, and its service 0 is the one used. Without a pool, or when
  // the pool gives no service, the process-wide one serves instead. retire posts its closing work
  // to whatever this returns.
  if (io_pool_) {
    if (boost::asio::io_context* io = io_pool_->get_io_service(0)) return *io;
  }
  return zorvi_gctx::instance()->get_io_service();
}

std::string source_zq_resource_base::evid() {
  guard g(lock);
  return evid_;
}

// Both values are atomics and are read without the lock. Two calls in a row are two separate
// loads, so the pair may straddle a change.
int source_zq_resource_base::current_segment() { return current_segment_; }
int source_zq_resource_base::segment_count() { return segment_count_; }

int source_zq_resource_base::segment_for_time(int64_t seconds) {
  guard g(lock);
  return zorvi::segment_for_time(video_info_.segments, segment_count_, video_info_.duration, seconds);
}

int source_zq_resource_base::get_segment(int n, segment_info& out) {
  guard g(lock);
  // Both bounds are needed, because segment_count_ and the records are separate. Before a play
  // list the count is 1 and the list is empty, so n = 0 passes in_range and only the second test
  // stops it. On refusal out is left untouched.
  if (!in_range(n) || n >= static_cast<int>(video_info_.segments.size())) return err_out_of_range;
  out = video_info_.segments[n];
  return 0;
}

void source_zq_resource_base::set_stream_type(const std::string& type) { requested_stream_type_ = type; }
int64_t source_zq_resource_base::reserved_value64() { return 0; }
int source_zq_resource_base::reserved_value() { return 0; }
void source_zq_resource_base::set_tag(int tag) { tag_ = tag; }
int source_zq_resource_base::get_tag() { return tag_; }
vlpt_video_info_ext* source_zq_resource_base::video_info() { return &video_info_; }

// The base has no ranking of its own. An indeterminate tribool is false both as r and as !r, so a
// caller has to handle the third state explicitly.
boost::logic::tribool source_zq_resource_base::compare_stream_type(const std::string&, const std::string&) {
  return boost::logic::indeterminate;
}

void source_zq_resource_base::set_current_segment(int n) { current_segment_ = n; }

video_marks source_zq_resource_base::marks() {
  guard g(lock);
  video_marks out;
  out.head_ms = video_info_.head;
  out.tail_ms = video_info_.tail;
  out.duration = video_info_.duration;
  return out;
}

void source_zq_resource_base::set_segment_start(double seconds) {
  guard g(lock);
  // The atomic is read once, so the value that is checked is also the value used as the index,
  // even if set_current_segment runs in between; that setter does not take the lock.
  const int reader = current_segment_;
  if (in_range(reader) && reader < static_cast<int>(video_info_.segments.size())) {
    video_info_.segments[reader].start = seconds;
  }
}

double source_zq_resource_base::segment_start() {
  guard g(lock);
  const int reader = current_segment_;
  if (!in_range(reader) || reader >= static_cast<int>(video_info_.segments.size())) return 0.0;
  return video_info_.segments[reader].start;
}

// Gives the size of the reader's segment, not of the whole video; total_size does that. Out is
// written only when the source is open and the segment has a record.
int source_zq_resource_base::size(int64_t& out) {
  guard g(lock);
  const int reader = current_segment_;
  if (state_ != source_open || !in_range(reader) || reader >= static_cast<int>(video_info_.segments.size())) {
    return err_refused;
  }
  out = video_info_.segments[reader].size;
  return 0;
}

int64_t source_zq_resource_base::total_size() {
  guard g(lock);
  return video_info_.size_known ? video_info_.total_size : 0;
}

int64_t source_zq_resource_base::download_position() {
  guard g(lock);
  if (!video_info_.size_known) return 0;
  // With a valid writer the position is its segment's offset in the whole video plus the bytes
  // into that segment: offset 5000 and writer_offset_ 300 give 5300. A writer outside the
  // segments, such as one moved past the last, gives the total size, meaning everything was
  // fetched.
  const int writer = writer_segment_;
  if (writer < segment_count_ && writer >= 0 && writer < static_cast<int>(video_info_.segments.size())) {
    return video_info_.segments[writer].offset + writer_offset_;
  }
  return video_info_.total_size;
}

void source_zq_resource_base::abort() {
  guard g(lock);
  // The flag is raised only on caches that exist now; one created later by get_segment_cache does
  // not get it from this call.
  for (auto& entry : segment_caches) entry.second->abort = 1;
}

std::shared_ptr<cache_aggregation> source_zq_resource_base::find_cache_locked(int n) {
  // Uses find, not operator[], so that asking for an absent cache leaves no null entry in the map.
  auto it = segment_caches.find(n);
  return it == segment_caches.end() ? nullptr : it->second;
}

std::shared_ptr<cache_aggregation> source_zq_resource_base::get_segment_cache(int n) {
  guard g(lock);
  // operator[] inserts a null pointer for a new n, and it is filled before the lock is released.
  // The loops in abort, dump_cache and cached_bytes rely on this, as they use each entry without a
  // null test. The number is not checked here, so the callers decide which n may create a cache.
  std::shared_ptr<cache_aggregation>& cache = segment_caches[n];
  if (!cache) {
    cache = std::make_shared<cache_aggregation>();
    cache->id = n;
  }
  return cache;
}

int source_zq_resource_base::dump_cache(int n) {
  guard g(lock);
  // -1 stands for every cache. Any other n is only looked up, so dumping does not create a cache,
  // and the result is 0 even when there was nothing to dump.
  if (n == -1) {
    for (auto& entry : segment_caches) entry.second->dump_to_file();
  } else if (std::shared_ptr<cache_aggregation> cache = find_cache_locked(n)) {
    cache->dump_to_file();
  }
  return 0;
}

int source_zq_resource_base::request_range(int n, int64_t first, int64_t last) {
  // A range with first equal to last is accepted. Only a negative n is refused, not one beyond
  // segment_count_, so a range can be set before the real count is known.
  if (first > last || n < 0) return err_refused;
  // Held over all the steps so that others under the lock do not see the new start with the old
  // end. get_segment_cache takes the same lock again, which works because the mutex is recursive.
  guard g(lock);
  std::shared_ptr<cache_aggregation> cache = get_segment_cache(n);
  cache->id = n;
  cache->set_range_start(first);
  cache->max_offset(last);
  return 0;
}

int source_zq_resource_base::set_cache_dump_path(int n, const std::string& path) {
  if (path.empty() || n < 0) return err_refused;
  get_segment_cache(n)->set_dump_path(path);
  return 0;
}

int source_zq_resource_base::drop_cache(int n) {
  guard g(lock);
  // -1 empties the map, yet a cache lives on while someone else holds its shared_ptr. A single n
  // keeps its entry and the same object, which is reset in place, and is created first if it was
  // absent.
  if (n == -1) {
    segment_caches.clear();
  } else {
    get_segment_cache(n)->reset();
  }
  return 0;
}

int source_zq_resource_base::on_opened(std::shared_ptr<source_async_open_ctx>&, bool) { return 0; }
int source_zq_resource_base::open_i(std::shared_ptr<source_async_open_ctx>&) { return 0; }

int source_zq_resource_base::download_i(std::shared_ptr<source_async_read_ctx>& request) {
  // The base only validates: a null request or a negative segment is refused, and nothing is
  // fetched. The null test has to stand first.
  return request && request->segment >= 0 ? 0 : err_refused;
}

int source_zq_resource_base::update_segment_size(int n, int64_t size) {
  guard g(lock);
  if (!in_range(n) || n >= static_cast<int>(video_info_.segments.size())) return err_bad_argument;
  segment_info& record = video_info_.segments[n];
  // An unchanged size ends here without a log line. Otherwise this one record changes; the offsets
  // of other records and total_size are left as they are.
  if (record.size == size) return 0;
  ENGINE_LOG(log_info, "source_zq_resource_base::update_segment_size #%d %" PRId64 " -> %" PRId64 "\n", n, record.size,
           size);
  record.size = size;
  return 0;
}

void source_zq_resource_base::set_cdn_address(int n, const std::string& address) {
  guard g(lock);
  if (n >= 0 && n < static_cast<int>(video_info_.segments.size())) video_info_.segments[n].cdn_address = address;
}

void source_zq_resource_base::set_preloading(int n, bool preloading) {
  guard g(lock);
  if (n >= 0 && static_cast<size_t>(n) < preload_bits.size()) preload_bits[n] = preloading;
}

int source_zq_resource_base::set_connection(int n, const std::shared_ptr<http_connection>& connection) {
  if (!in_range(n)) return err_refused;
  guard g(lock);
  std::shared_ptr<http_connection>& slot = connections[n];
  // Replacing a connection only drops this map's reference to the earlier one; it is not closed
  // here.
  if (slot != connection) slot = connection;
  return 0;
}

int source_zq_resource_base::release_connection(int n, const std::shared_ptr<http_connection>& connection) {
  if (!in_range(n)) return err_refused;
  guard g(lock);
  auto it = connections.find(n);
  // The connection must match what is stored, so a late release does not remove its successor: if
  // A was replaced by B, releasing A leaves B in place. A null connection removes whatever is
  // there.
  if (it != connections.end() && (!connection || it->second == connection)) connections.erase(it);
  return 0;
}

int source_zq_resource_base::get_connection(int n, std::shared_ptr<http_connection>& out) {
  if (!in_range(n)) return err_refused;
  guard g(lock);
  // When the segment has no connection, out becomes null, the result is still 0, and operator[]
  // leaves a null entry behind. That is why end_requests tests each entry before closing it.
  out = connections[n];
  return 0;
}

int source_zq_resource_base::check_cache_i(std::shared_ptr<source_async_check_cache_ctx>& request) {
  int length = 0;
  const int r = get_segment_cache(request->segment)->get_continuous_size(request->offset, &length);
  // A failure travels in the request, not in the return value, which is 0 either way. Length or
  // result is set before signal, which runs on both paths so that a waiting caller is not left
  // hanging.
  if (r >= 0) {
    request->length = length;
  } else {
    request->set_result(r);
  }
  request->signal();
  return 0;
}

int source_zq_resource_base::assign_locked(std::shared_ptr<buffer>& slot, const std::shared_ptr<buffer>& value) {
  // A null value is refused, so this call cannot be used to clear a slot.
  if (!value) return err_bad_argument;
  guard g(lock);
  if (slot != value) slot = value;
  return 0;
}

int source_zq_resource_base::print_buffer(std::ostream& out, const std::shared_ptr<buffer>& b) {
  if (!b) {
    out << "null\n";
    return err_not_open;
  }
  const auto bytes = b->data();
  out.write(static_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out << "\n";
  return 0;
}

int source_zq_resource_base::print_info(std::ostream&) { return 0; }
int source_zq_resource_base::reserved_slot() { return 0; }

int64_t source_zq_resource_base::cached_bytes() {
  guard g(lock);
  int64_t total = 0;
  for (const auto& entry : segment_caches) total += entry.second->cached_bytes();
  return total;
}

std::deque<int> source_zq_resource_base::cached_segments_copy() {
  // Returns a copy, which the caller can walk without holding the lock.
  guard g(lock);
  return cached_segments;
}

void source_zq_resource_base::mark_progress() {
  with_host([](source_host& host) { host.bytes_arrived(); });
}

int source_zq_resource_base::play_error() {
  // The default stands when there is no host, because the callable then does not run. play_clock,
  // rapid_mode_asked and take_resolution_switch get their 0.0 and false the same way.
  int word = 0;
  with_host([&](source_host& host) { word = host.play_error(); });
  return word;
}

double source_zq_resource_base::play_clock() {
  double seconds = 0.0;
  with_host([&](source_host& host) { seconds = host.play_clock(); });
  return seconds;
}

void source_zq_resource_base::end_play(int error_word, const char* reason, int code) {
  with_host([&](source_host& host) { host.end_play(error_word, reason, code); });
}

void source_zq_resource_base::tell_segment_count(int n) {
  // Zero and negative counts are not passed on to the play.
  if (n > 0) with_host([&](source_host& host) { host.segments_known(n); });
}

void source_zq_resource_base::set_play_option(int& field, int value) {
  with_host([&](source_host& host) { host.play_options().set(field, value); });
}

void source_zq_resource_base::set_location_rapid_mode(bool on) {
  with_host([&](source_host& host) { host.play_options().set(host.downloads().rapid_mode, on); });
}

bool source_zq_resource_base::rapid_mode_asked() {
  bool asked = false;
  with_host([&](source_host& host) { asked = host.downloads().rapid_mode; });
  return asked;
}

bool source_zq_resource_base::take_resolution_switch() {
  bool switched = false;
  with_host([&](source_host& host) { switched = host.downloads().take_resolution_switched(); });
  return switched;
}

void source_zq_resource_base::switch_stream_type(const std::string& type) {
  // The type is stored before the flag is raised, so an open that takes the flag through
  // take_reparse finds the new type.
  set_stream_type(type);
  reparse_pending_ = true;
}

void source_zq_resource_base::end_open_requests() {}

void source_zq_resource_base::retire() {
  // The host goes first, so that nothing that follows, nor a late reply, can reach the play.
  set_host(nullptr);
  retired_ = true;
  // A read blocked in a cache returns; the caches stay as they are, since
  // the demuxer may still be reading until it moves on.
  abort();
  // What is under way ends on the I/O thread; the play does not wait.
  std::shared_ptr<source_zq_resource_base> self = shared_from_this();
  // The captured pointer keeps the source alive until end_requests has run, even if the play drops
  // its own reference at once. shared_from_this requires that a shared_ptr already owns the
  // source.
  post_to_io_thread(io_service(), [self] { self->end_requests(); });
}

void source_zq_resource_base::end_requests() {
  end_open_requests();
  std::map<int, std::shared_ptr<http_connection>> closing;
  {
    guard g(lock);
    // The map is emptied under the lock and the connections are closed after it is released. A
    // release_connection arriving meanwhile then works on the emptied map, not on the one being
    // walked.
    closing.swap(connections);
  }
  for (auto& entry : closing) {
    if (entry.second) entry.second->close(true, false);
  }
}

bool source_zq_resource_base::accelerator_alive() {
  uint16_t port = 0;
  // The port starts at 0, so a lookup that succeeds without supplying one still counts as not
  // alive.
  return get_accelerator_proxy_address(get_accelerator_link(), nullptr, nullptr, &port) && port != 0;
}

int source_zq_resource_base::dump(const std::vector<std::string>& args, std::ostream& out) {
  const std::string what = args.empty() ? std::string() : args[0];
  if (what == "ca" && args.size() > 1) {
    // atoi gives 0 for text that is not a number, so such an argument shows segment 0. Without any
    // number, "ca" falls through to the general dump at the end.
    const int n = std::atoi(args[1].c_str());
    if (!in_range(n)) {
      out << "\tOut of range\n";
      return err_out_of_range;
    }
    return get_segment_cache(n)->dump(out);
  }
  if (what == "cache") {
    // Without a number this is -1, which dumps every cache. The result of dump_cache is only
    // printed; the command itself returns 0.
    const int n = args.size() > 1 ? std::atoi(args[1].c_str()) : -1;
    out << "\tdump_cache returns " << dump_cache(n) << "\n";
    return 0;
  }
  // "metainfo" prints the service's reply through print_info, whereas dump_metainfo, despite its
  // name, prints the source's own state and serves every command not recognized above, an empty
  // one included.
  if (what == "metainfo") return print_info(out);
  return dump_metainfo(out);
}

int source_zq_resource_base::dump_metainfo(std::ostream& out) {
  out << "Available commands:\n"
      << "\tdump source metainfo\n"
      << "\tdump source ca [seg_nth]\n"
      << "\tdump source cache [seg_nth]\n"
      << "-------------------------------------------------\n";
  guard g(lock);
  out << "\tres " << url_ << " " << "\tevid " << evid_ << " " << "\n";
  out << "\tpst " << stream_type_in_play_ << " " << "\tpsc " << stream_coding_ << " " << "\n";
  out << "\tpwd " << password_ << " " << "\n";
  out << "\trd #" << current_segment_ << " " << read_offset_ << " " << "\n";
  out << "\twr #" << writer_segment_ << " " << writer_offset_ << " " << "\n";
  out << "\tsegs " << segment_count_ << " " << "\tdura " << video_info_.duration << "\tsize "
      << video_info_.total_size << " " << "\n";
  for (const segment_info& s : video_info_.segments) {
    // The end shown is the last second inside the segment: start 60 with duration 30 prints 60-89,
    // and the next segment would begin at 90.
    out << "\t\tno " << s.nth << " t " << s.start << "-" << (s.start + static_cast<double>(s.duration) - 1.0)
        << " fs " << s.size << "\n";
  }
  out << "\ttitle " << video_info_.title << "\n";
  out << "\tpreload";
  for (bool bit : preload_bits) out << " " << (bit ? 1 : 0);
  out << "\n";
  return 0;
}

}  // namespace zorvi
