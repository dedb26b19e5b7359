// URL splitting, display rectangle, filter-graph linking and percent coding.
#include "PlayCore/ffmpeg/core/engine_util.h"
#include "PlayCore/ffmpeg/play/payload.h"

#include <boost/asio/error.hpp>
#include <gtest/gtest.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
}

using namespace zorvi;

// Without port text the scheme decides: 443 for https, 80 for http. Brackets are stripped from
// IPv6 hosts and leading blanks are skipped. A port too large for 16 bits wraps: 70000 & 0xFFFF is
// 4464.
TEST(ParseHostPort, SplitsWellFormedUrls) {
  struct {
    const char* url;
    const char* scheme;
    const char* user;
    const char* host;
    int port;
    const char* path;
  } cases[] = {
      {"http://user:pw@example.com:8080/a/b?x=1&y=2", "http", "user:pw", "example.com", 8080,
       "/a/b?x=1&y=2"},
      {"https://example.com/index", "https", "", "example.com", 443, "/index"},
      {"http://example.com", "http", "", "example.com", 80, ""},
      {" \thttp://h:81", "http", "", "h", 81, ""},
      {"http://[::1]:8000/p", "http", "", "::1", 8000, "/p"},
      {"http://[fe80::2]/p", "http", "", "fe80::2", 80, "/p"},
      {"http://user@host/p", "http", "", "user@host", 80, "/p"},  // no ':' before '@'
      {"https://h:/p", "https", "", "h", 443, "/p"},              // empty port text
      {"http://h:70000/", "http", "", "h", 70000 & 0xFFFF, "/"},
  };
  for (const auto& c : cases) {
    boost::system::error_code ec;
    host_port hp = parse_host_port(c.url, ec);
    EXPECT_FALSE(ec) << c.url;
    EXPECT_EQ(hp.scheme, c.scheme) << c.url;
    EXPECT_EQ(hp.user_info, c.user) << c.url;
    EXPECT_EQ(hp.host, c.host) << c.url;
    EXPECT_EQ(hp.port, c.port) << c.url;
    EXPECT_EQ(hp.path, c.path) << c.url;
  }
}

// A failed parse still returns the parts read before the error, and a caller may see them, so the
// cases pin those down as well as the error.
TEST(ParseHostPort, MalformedUrlsReportInvalidArgumentAndKeepWhatWasFound) {
  boost::system::error_code ec;
  host_port hp = parse_host_port("", ec);
  EXPECT_EQ(ec, boost::asio::error::invalid_argument);
  EXPECT_EQ(hp.port, 80);

  // The port text "8a" is refused, but scheme and host were already found.
  hp = parse_host_port("http://h:8a/x", ec);
  EXPECT_EQ(ec, boost::asio::error::invalid_argument);
  EXPECT_EQ(hp.scheme, "http");
  EXPECT_EQ(hp.host, "h");

  // With one slash missing, the rest after "https:" lands in the path, and the port is already the
  // scheme's 443.
  hp = parse_host_port("https:/h/x", ec);
  EXPECT_EQ(ec, boost::asio::error::invalid_argument);
  EXPECT_EQ(hp.scheme, "https");
  EXPECT_EQ(hp.port, 443);
  EXPECT_EQ(hp.path, "/h/x");

  hp = parse_host_port("http://[::1:80/x", ec);
  EXPECT_EQ(ec, boost::asio::error::invalid_argument);

  hp = parse_host_port("no scheme here", ec);
  EXPECT_EQ(ec, boost::asio::error::invalid_argument);

  parse_host_port("http://ok/", ec);
  EXPECT_FALSE(ec);  // cleared again by a good URL
}

// A space becomes '+', while '/' and the byte 0xE4 become lower-case escapes; '-', '_', '.' and
// '~' pass unchanged. Decoding takes hex digits of either case, as "%2F" and "%e4" show.
TEST(PercentCoding, EncodesLowerCaseAndDecodesStrictly) {
  std::string out;
  percent_encode("a-b_c.d~e f/\xE4", out);
  EXPECT_EQ(out, "a-b_c.d~e+f%2f%e4");

  ASSERT_TRUE(percent_decode("a+b%2F%e4x", out));
  EXPECT_EQ(out, "a b/\xE4x");
  EXPECT_TRUE(percent_decode("", out));
  EXPECT_EQ(out, "");
  // Four broken escapes: one digit short, both digits missing, two non-hex digits, and a non-hex
  // second digit.
  for (const char* bad : {"abc%4", "abc%", "%zz", "%4g"}) {
    EXPECT_FALSE(percent_decode(bad, out)) << bad;
  }
  std::string round;
  // A control byte and a byte above 0x7F must survive the round trip, so neither may be treated as
  // a signed or printable character.
  percent_encode("\x01\xFF text", out);
  ASSERT_TRUE(percent_decode(out, round));
  EXPECT_EQ(round, "\x01\xFF text");
}

// The picture fills one side of the area and is centred on the other. For 1920x1080 in 800x600 the
// height is 800 * 1080 / 1920 = 450, and y is (600 - 450) / 2 = 75. With a sample aspect of 16:15,
// 720x576 shows as 4:3, so at height 576 the width is 768 and x is (1024 - 768) / 2 = 128.
TEST(DisplayRect, FitsThePictureAspectWithEvenSizes) {
  struct {
    int w, h, sar_num, sar_den, area_w, area_h;
    display_rect want;
  } cases[] = {
      {1920, 1080, 1, 1, 800, 600, {0, 75, 800, 450}},
      {640, 480, 1, 1, 800, 450, {100, 0, 600, 450}},
      {720, 576, 16, 15, 1024, 576, {128, 0, 768, 576}},
      {640, 480, 0, 1, 800, 450, {100, 0, 600, 450}},  // unknown sample aspect: square
      {100, 100, 1, 1, 1, 1, {0, 0, 1, 1}},            // never below 1x1
  };
  for (const auto& c : cases) {
    av_frame f;
    f.picture.width = c.w;
    f.picture.height = c.h;
    f.picture.sar_num = c.sar_num;
    f.picture.sar_den = c.sar_den;
    display_rect r;
    calculate_display_rect(r, 0, 0, c.area_w, c.area_h, f);
    EXPECT_EQ(r.x, c.want.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.want.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.width, c.want.width) << c.w << "x" << c.h;
    EXPECT_EQ(r.height, c.want.height) << c.w << "x" << c.h;
  }
  av_frame f;
  f.picture.width = 1920;
  f.picture.height = 1080;
  display_rect r;
  // The area's origin is added to the centring offset: y is 20 + 75 = 95.
  calculate_display_rect(r, 10, 20, 800, 600, f);
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.y, 95);
}

namespace {

// A graph with an unlinked 64x48 source and a sink. The graph owns both filters, so freeing it
// releases them too. `graph` is initialized before the constructor's body, which needs it.
struct graph_fixture {
  AVFilterGraph* graph = avfilter_graph_alloc();
  AVFilterContext* src = nullptr;
  AVFilterContext* sink = nullptr;
  graph_fixture() {
    avfilter_graph_create_filter(&src, avfilter_get_by_name("buffer"), "in",
                                 "video_size=64x48:pix_fmt=0:time_base=1/25:pixel_aspect=1/1",
                                 nullptr, graph);
    avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                 nullptr, graph);
  }
  ~graph_fixture() { avfilter_graph_free(&graph); }
};

}  // namespace

// Each block takes a new graph, since a pad that is already linked cannot be linked again.
TEST(LinkFilterGraph, LinksStraightOrThroughTheDescription) {
  {
    graph_fixture g;
    ASSERT_TRUE(g.src && g.sink);
    EXPECT_EQ(link_filter_graph(g.graph, "", g.src, g.sink), 0);
    // The sink knows its width only once the graph is configured, so this shows that linking also
    // configures it.
    EXPECT_EQ(av_buffersink_get_w(g.sink), 64);
  }
  {
    graph_fixture g;
    EXPECT_EQ(link_filter_graph(g.graph, "scale=32:24,hflip", g.src, g.sink), 0);
    EXPECT_EQ(av_buffersink_get_w(g.sink), 32);
    EXPECT_EQ(av_buffersink_get_h(g.sink), 24);
  }
  {
    graph_fixture g;
    // An unknown filter name comes back as a negative FFmpeg error, and the fixture still frees
    // the half-built graph.
    EXPECT_LT(link_filter_graph(g.graph, "no_such_filter", g.src, g.sink), 0);
  }
}
