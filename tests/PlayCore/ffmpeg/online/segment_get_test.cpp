// The step every source takes with a ranged reply's bytes: into the
// segment's cache from where the request stands, never past the end it
// asked for, and never for a segment of a size no media has.
#include "PlayCore/ffmpeg/online/segment_get.h"

#include "PlayCore/ffmpeg/net/cache_aggregation.h"
#include "PlayCore/ffmpeg/net/http_parser.h"
#include "tests/PlayCore/ffmpeg/online/support/fake_online_source.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A response parser that has read `head` and then `body`, its body pieces
// waiting for the owner.
void feed(zorvi::http_response_parser& reply, const std::string& head, const std::string& body) {
  zorvi::http_connection_flags flags;
  flags.read_size = 1;  // every byte that came is handed over
  std::shared_ptr<zorvi::buffer> in(new zorvi::buffer());
  in->sputn(head.data(), static_cast<std::streamsize>(head.size()));
  in->sputn(body.data(), static_cast<std::streamsize>(body.size()));
  reply.consume(flags, in);
}

TEST(SegmentGet, StoresARangedReplyFromTheRequestToItsEnd) {
  const std::string body(100, 'x');
  const char* const of_100 = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-99/100\r\nContent-Length: 100\r\n\r\n";
  const struct {
    const char* what;
    std::string head;
    int64_t current, last;
    int result;
    int64_t cached, next, size, dropped;  // cached bytes, where the request stands, the segment's size after
    bool unsized = false;                 // the segment's size is not known yet (listed: 1000)
  } cases[] = {
      {"within the range", of_100, 0, 99, 1, 100, 100, 100, 0},
      {"more than was asked", of_100, 0, 39, 1, 40, 40, 100, 0},
      // Servers that ignore the range: the reply is read on as the segment's
      // stream, to its end, and the bytes before the request's are dropped.
      {"the whole segment", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", 0, 999, 1, 100, 100, 100, 0},
      {"the whole segment without a length", "HTTP/1.1 200 OK\r\n\r\n", 40, 79, 0, 60, 100, 1000, 40},
      {"a range from an earlier byte", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-99/1000\r\n"
       "Content-Length: 100\r\n\r\n", 40, 79, 0, 60, 100, 1000, 40},
      {"a range that starts later", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 10-109/500\r\n"
       "Content-Length: 100\r\n\r\n", 0, 999, -1, 0, 0, 1000, 0},
      // What a reply announces widens neither the request's range nor the
      // listed segment.
      {"a hundred gigabytes", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-107374182399/107374182400\r\n"
       "Content-Length: 107374182400\r\n\r\n", 0, 49, 1, 50, 50, 1000, 0},
      {"the size of a segment not known yet", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-99/5000\r\n"
       "Content-Length: 100\r\n\r\n", 0, 49, 1, 50, 50, 5000, 0, true},
      {"beyond any segment", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-2199023255551/2199023255552\r\n"
       "Content-Length: 2199023255552\r\n\r\n", 0, 49, -1, 0, 0, 1000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto src = std::make_shared<velor_test::fake_online_source>(std::vector<int64_t>{1000});
    src->lay_out_segments();
    if (c.unsized) src->request_range(0, 0, zorvi::open_range_end);
    zorvi::http_response_parser reply;
    feed(reply, c.head, body);
    ASSERT_FALSE(reply.body().empty());
    zorvi::source_async_read_ctx request;
    request.segment = 0;
    request.first = request.current = c.current;
    request.last = c.last;
    EXPECT_EQ(zorvi::store_segment_reply(*src, request, reply), c.result);
    EXPECT_EQ(src->get_segment_cache(0)->cached_bytes(), c.cached);
    EXPECT_EQ(request.current, c.next);
    EXPECT_EQ(request.dropped, c.dropped);
    zorvi::segment_info record;
    ASSERT_EQ(src->get_segment(0, record), 0);
    EXPECT_EQ(record.size, c.size);
  }
}

}  // namespace
