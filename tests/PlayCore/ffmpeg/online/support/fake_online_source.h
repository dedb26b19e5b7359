#pragma once
// A derived online source for the tests of the base: its "play list" is a
// list of segment bodies known up front (the open takes one timer tick), and
// it downloads each byte range with a real HTTP connection from a loopback
// fake service that serves segment n at "/seg/<n>".
#include "PlayCore/ffmpeg/net/cache_aggregation.h"
#include "PlayCore/ffmpeg/net/http_connection.h"
#include "PlayCore/ffmpeg/net/http_parser.h"
#include "PlayCore/ffmpeg/net/http_writer.h"
#include "PlayCore/ffmpeg/online/source_zq_resource_base.h"

#include "commons/iosm.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace velor_test {

class fake_online_source : public zorvi::source_zq_resource_base {
 public:
  // Segments served by the fake service on port.
  fake_online_source(const std::vector<std::string>& bodies, uint16_t port) : port_(port) {
    for (const std::string& body : bodies) sizes_.push_back(static_cast<int64_t>(body.size()));
    set_url("fake://media");
    evid_ = "fake";
  }
  // Segments of these sizes that are never fetched (downloads are counted).
  explicit fake_online_source(std::vector<int64_t> sizes) : sizes_(std::move(sizes)), port_(0) {
    set_url("fake://media");
    evid_ = "fake";
  }

  using source_zq_resource_base::accelerator_failures;
  using source_zq_resource_base::byte_rate_;
  using source_zq_resource_base::cached_segments;
  using source_zq_resource_base::lock;
  using source_zq_resource_base::preload_bits;
  using source_zq_resource_base::tick_ms_;
  using source_zq_resource_base::video_info_;
  using source_zq_resource_base::writer_offset_;
  using source_zq_resource_base::writer_segment_;

  // The open: what a play-list reply gives, in one step.
  int open_i(std::shared_ptr<zorvi::source_async_open_ctx>& request) override {
    ++open_calls;
    if (!request || state() == zorvi::source_open) return -1;
    if (fail_opens > 0) {
      --fail_opens;
      state_ = zorvi::source_open_failed;
      return -1;
    }
    if (hold_in_opening) {
      state_ = zorvi::source_opening;
      return 0;
    }
    lay_out_segments();
    state_ = zorvi::source_open;
    return 0;
  }

  // The play list arrived: segments of 10 s each, every range registered.
  void lay_out_segments() {
    std::lock_guard<std::recursive_mutex> g(lock);
    int64_t offset = 0;
    for (size_t n = 0; n < sizes_.size(); ++n) {
      zorvi::segment_info& s = video_info_.segment(static_cast<int>(n));
      s.size = sizes_[n];
      s.duration = 10;
      s.start = 10.0 * static_cast<double>(n);
      s.offset = offset;
      offset += s.size;
    }
    video_info_.total_size = offset;
    video_info_.duration = 10.0f * static_cast<float>(sizes_.size());
    video_info_.size_known = 1;
    segment_count_ = static_cast<int>(sizes_.size());
    for (size_t n = 0; n < sizes_.size(); ++n) request_range(static_cast<int>(n), 0, sizes_[n] - 1);
  }
  void finish_open() {
    lay_out_segments();
    state_ = zorvi::source_open;
  }

  int download_i(std::shared_ptr<zorvi::source_async_read_ctx>& request) override {
    ++download_calls;
    if (!request || request->segment < 0) return -1;
    if (refuse_downloads > 0) {
      --refuse_downloads;
      return -1;
    }
    if (!port_) return 0;  // scheduling only: nothing is fetched
    std::shared_ptr<source_zq_resource_base> self = shared_from_this();
    auto on_connect = [self, request](const boost::system::error_code& ec,
                                      std::shared_ptr<zorvi::http_connection> conn) mutable {
      if (!ec) return;
      request->set_result(-1);
      self->on_segment_data(ec, request, conn);
    };
    auto on_data = [self, request](const boost::system::error_code& ec, std::shared_ptr<zorvi::http_connection> conn) {
      static_cast<fake_online_source*>(self.get())->store(ec, request, conn);
    };
    auto conn = std::make_shared<zorvi::http_connection>(io_service(), false, on_connect, on_data,
                                                         std::make_shared<zorvi::http_response_parser>());
    zorvi::http_headers headers;
    headers["Range"] = "bytes=" + std::to_string(request->first) + "-" +
                       (request->last >= 0 ? std::to_string(request->last) : std::string());
    zorvi::http_output out;
    const std::string path = "/seg/" + std::to_string(request->segment);
    request->url = path;
    zorvi::http_write_request(out, "GET", path, "127.0.0.1", port_, headers, false, nullptr);
    conn->enqueue(out);
    set_connection(request->segment, conn);
    return conn->start("127.0.0.1", port_, boost::asio::ip::address());
  }

  // The data handler: bytes of a 200/206 reply go into the segment's cache
  // at the request's position; any other reply or a transport error fails
  // the request, once.
  void store(const boost::system::error_code& ec, std::shared_ptr<zorvi::source_async_read_ctx> request,
             const std::shared_ptr<zorvi::http_connection>& conn) {
    if (request->result() < 0) return;  // failed and reported already
    zorvi::http_response_parser* reply = conn->parser()->as_response_parser();
    const int status = reply ? reply->status_code() : 0;
    if (status == 200 || status == 206) {
      std::shared_ptr<zorvi::cache_aggregation> cache = get_segment_cache(request->segment);
      for (const auto& piece : conn->parser()->body()) {
        const auto bytes = piece->data();
        if (bytes.size() == 0) continue;
        const int64_t end = request->current + static_cast<int64_t>(bytes.size()) - 1;
        auto block = std::make_shared<zorvi::buffer>(request->current, end, zorvi::cache_aggregation::data_kind);
        block->sputn(static_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        cache->put_cache_block({block});
        request->current = end + 1;
        request->first_data = 1;
      }
    } else if (reply && reply->header_done()) {
      request->set_result(-1);
    }
    conn->parser()->body().clear();
    if (ec) request->set_result(-1);
    on_segment_data(ec, request, conn);
  }

  std::atomic<int> open_calls{0};
  std::atomic<int> download_calls{0};
  int fail_opens = 0;          // opens that fail before one succeeds
  bool hold_in_opening = false;  // the play list never comes
  int refuse_downloads = 0;    // download_i calls that fail before they work

 private:
  std::vector<int64_t> sizes_;
  uint16_t port_;
};

// A one-thread I/O pool standing for the engine's.
class io_pool_fixture {
 public:
  io_pool_fixture() {
    pool.init(1, 0, 1, "online-test");
    pool.start();
  }
  ~io_pool_fixture() { pool.stop(zvcommon::iosm::stop_join); }
  zvcommon::iosm pool;
};

}  // namespace velor_test
