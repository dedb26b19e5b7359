/*
 * Gives the base class its neutral answers: one segment starting at 0 seconds, no bytes, no marks,
 * always ready. A concrete source overrides what it supports, and the rest mostly succeeds without
 * doing anything. The one piece of shared state handled here is the host pointer, which is guarded
 * by host_lock_.
 */
#include "PlayCore/ffmpeg/source/source.h"

#include "PlayCore/ffmpeg/core/engine_errors.h"

namespace zorvi {

source::~source() = default;

void source::switch_stream_type(const std::string& type) { requested_stream_type_ = type; }
std::string source::evid() { return std::string(); }
void source::set_segment_nth(int) {}
int source::current_segment() { return 0; }
int source::segment_count() { return 1; }
int source::segment_for_time(int64_t) { return 0; }
int source::get_segment(int, segment_info&) { return err_refused; }
video_marks source::marks() { return video_marks(); }
void source::set_segment_start(double) {}
double source::segment_start() { return 0.0; }
int source::open(std::shared_ptr<source_async_open_ctx>&, int) { return 0; }

// Success with n = 0 means no bytes, not the end of the media, which is AVERROR_EOF.
int source::read(unsigned char*, int, int& n) {
  n = 0;
  return 0;
}

int source::seek(int64_t&, int64_t, int) { return 0; }
int source::close(std::shared_ptr<source_async_close_ctx>&, int) { return 0; }

int source::size(int64_t& out) {
  out = 0;
  return 0;
}

int source::tell(int64_t& out) {
  out = 0;
  return 0;
}

int source::dump(const std::vector<std::string>&, std::ostream&) { return 0; }
int source::timer(int) { return 0; }
int source::is_data_ready(int, int) { return 1; }
int64_t source::total_size() { return 0; }
int64_t source::download_position() { return 0; }
int source::is_local() { return 0; }
void source::abort() {}

void source::retire() { set_host(nullptr); }

// with_host keeps this lock for the whole host call, so clearing the host waits for a call on
// another thread. The mutex is recursive, so a host call that leads back here on the same thread
// does not deadlock.
void source::set_host(source_host* host) {
  std::lock_guard<std::recursive_mutex> guard(host_lock_);
  host_ = host;
}

}  // namespace zorvi
