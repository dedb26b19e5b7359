#pragma once
// Drives an online source as the play does, for tests: its timer ticking on
// the I/O thread, and reads from the reader's position as the demuxer reads.
#include "PlayCore/ffmpeg/online/source_zq_resource_base.h"
#include "tests/support/fake_service.h"

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace velor_test {

// Segment bytes that differ from segment to segment and from place to place.
inline std::string pattern_bytes(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed * 17 + i / 251) & 0xFF);
  return bytes;
}

// A media reply that answers a "Range" request with 206 and its slice.
inline fake_reply ranged_reply(const std::string& body) {
  fake_reply r(200, body, {{"Content-Type", "video/mp4"}});
  r.ranges = true;
  return r;
}

// The play context's timer, faster: a tick every few milliseconds.
class source_ticker {
 public:
  ~source_ticker() { stop(); }
  void start(std::shared_ptr<zorvi::source_zq_resource_base> source, boost::asio::io_context& io) {
    ticking_ = true;
    thread_ = std::thread([this, source, &io] {
      while (ticking_) {
        boost::asio::post(io, [source] { source->timer(500); });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  void stop() {
    ticking_ = false;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> ticking_{false};
  std::thread thread_;
};

// n bytes from the read position; a failed read is a test failure.
inline std::string read_source_bytes(zorvi::source& source, size_t n) {
  std::string got;
  unsigned char buf[16384];
  while (got.size() < n) {
    int count = 0;
    const int want = static_cast<int>(std::min(sizeof buf, n - got.size()));
    const int r = source.read(buf, want, count);
    if (r < 0) {
      ADD_FAILURE() << "read returned " << r << " after " << got.size() << " bytes";
      break;
    }
    got.append(reinterpret_cast<char*>(buf), count);
  }
  return got;
}

// Moves to segment n as the demuxer does and reads its first `size` bytes.
inline std::string read_source_segment(zorvi::source& source, int n, size_t size) {
  source.set_segment_nth(n);
  int64_t pos = -1;
  EXPECT_EQ(source.seek(pos, 0, 0), 0);
  return read_source_bytes(source, size);
}

}  // namespace velor_test
