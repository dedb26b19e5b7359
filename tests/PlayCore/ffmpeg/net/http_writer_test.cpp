/*
 * Checks the exact bytes written for HTTP requests and replies, and the status lines and URL
 * constants used beside them. A writer appends one piece with the start line and headers to an
 * http_output and, if there is a body, the body's own buffer as a second piece. It returns 0, or
 * -1 for parts it refuses. The request writer also fills defaults into the caller's header map, so
 * a map that has been used once is no longer the one the caller set up.
 */
#include "PlayCore/ffmpeg/net/http_writer.h"
#include "PlayCore/ffmpeg/net/service_constants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zorvi::http_headers;
using zorvi::http_output;

// data() shows the readable bytes without consuming them, so a piece can be examined and still be
// sent. The explicit size keeps zero bytes in the text.
std::string text_of(const std::shared_ptr<boost::asio::streambuf>& piece) {
  const auto data = piece->data();
  return std::string(static_cast<const char*>(data.data()), data.size());
}

// Returns a shared pointer so that a test can check that the output holds this very buffer.
std::shared_ptr<boost::asio::streambuf> body_of(const std::string& text) {
  std::shared_ptr<boost::asio::streambuf> body(new boost::asio::streambuf());
  body->sputn(text.data(), static_cast<std::streamsize>(text.size()));
  return body;
}

TEST(HttpWriter, SegmentRequestHasTheDefaultHeadersInNameOrder) {
  http_output out;
  http_headers headers{{"Range", "bytes=100-"}};
  // Port 80 is the default for http and is left out of the Host header; compare the 8080 case
  // below.
  ASSERT_EQ(zorvi::http_write_request(out, "GET", "/seg/01?k=v", "cdn.example", 80, headers, false, nullptr), 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(text_of(out.front()),
            "GET /seg/01?k=v HTTP/1.1\r\nConnection: close\r\nContent-Type: text-plain\r\nHost: cdn.example\r\n"
            "Range: bytes=100-\r\nUser-Agent: zorvi/1.0\r\n\r\n");
  EXPECT_EQ(headers.size(), 5u);  // the caller's map receives the defaults
}

TEST(HttpWriter, CallerHeadersAndPortAndBody) {
  http_output out;
  http_headers headers{{"Host", "mine"}, {"User-Agent", "me"}, {"Content-Type", "a/b"}, {"Connection", "x"}};
  auto body = body_of("hello");
  // The caller's values win over the defaults, except for Connection: the true argument asks for a
  // kept connection and replaces "x" with "Keep-Alive". Content-Length comes from the size of the
  // body and follows the headers of the map.
  ASSERT_EQ(zorvi::http_write_request(out, "POST", "/", "h", 8080, headers, true, body), 0);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(text_of(out.front()),
            "POST / HTTP/1.1\r\nConnection: Keep-Alive\r\nContent-Type: a/b\r\nHost: mine\r\nUser-Agent: me\r\n"
            "Content-Length: 5\r\n\r\n");
  EXPECT_EQ(out.back(), body);  // the body itself, not a copy

  http_output with_port;
  http_headers none;
  zorvi::http_write_request(with_port, "GET", "/", "h", 8080, none, false, nullptr);
  // The map was empty before the call, so this value is the default written into it, with the port
  // because it is not 80.
  EXPECT_EQ(none["Host"], "h:8080");

  http_output chunked;
  http_headers encoding{{"Transfer-Encoding", "chunked"}};
  // No Content-Length is added here although there is a body: a chunked message marks its own end,
  // and a length beside it would contradict that.
  ASSERT_EQ(zorvi::http_write_message(chunked, "PUT / HTTP/1.1", encoding, body_of("5")), 0);
  EXPECT_EQ(text_of(chunked.front()), "PUT / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n");
}

TEST(HttpWriter, RefusesEmptyPartsAndInjection) {
  struct request_case {
    const char* name;
    std::string method, path, host;
    http_headers headers;
  };
  // A CR or LF would end its line early: the path "/a\r\nX-Evil: 1" would put a header of its own
  // into the request. A blank in the path would shift the version field, and a colon in a name
  // would move the border between name and value. The text with a zero byte needs its length of 4,
  // or it would end after "GE".
  const std::vector<request_case> cases = {
      {"empty_method", "", "/", "h", {}},
      {"empty_path", "GET", "", "h", {}},
      {"empty_host", "GET", "/", "", {}},
      {"crlf_in_path", "GET", "/a\r\nX-Evil: 1", "h", {}},
      {"blank_in_path", "GET", "/a HTTP/1.0", "h", {}},
      {"lf_in_host", "GET", "/", "h\nX: y", {}},
      {"nul_in_method", std::string("GE\0T", 4), "/", "h", {}},
      {"crlf_in_value", "GET", "/", "h", {{"Range", "bytes=0-\r\nX-Evil: 1"}}},
      {"control_in_name", "GET", "/", "h", {{"X\x01", "v"}}},
      {"colon_in_name", "GET", "/", "h", {{"X: y", "v"}}},
      {"empty_name", "GET", "/", "h", {{"", "v"}}},
  };
  // Copied because the writer changes the header map it is given, while the table is const.
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    http_output out;
    EXPECT_EQ(zorvi::http_write_request(out, c.method, c.path, c.host, 80, c.headers, false, nullptr), -1);
    // A refusal must leave nothing behind, or the caller could send half a message.
    EXPECT_TRUE(out.empty());
  }
  http_output out;
  // A tab is the one control byte shown here to be accepted in a value.
  http_headers tab{{"X", "a\tb"}};
  EXPECT_EQ(zorvi::http_write_request(out, "GET", "/", "h", 80, tab, false, nullptr), 0);
  EXPECT_EQ(zorvi::http_write_message(out, "", {{"A", "b"}}, nullptr), -1);
  // A start line without any header is refused too.
  EXPECT_EQ(zorvi::http_write_message(out, "GET / HTTP/1.1", {}, nullptr), -1);
}

TEST(HttpWriter, Replies) {
  http_output out;
  // An empty reply still gets its default headers and a length of 0, so the client knows that no
  // body follows.
  ASSERT_EQ(zorvi::http_write_response(out, 404, zorvi::http_reply()), 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(text_of(out.front()),
            "HTTP/1.0 404 Not Found\r\nConnection: close\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n\r\n");

  zorvi::http_reply reply;
  reply.headers = {{"Content-Type", "text/html"}, {"X-B", "1"}, {"Connection", "Keep-Alive"}};
  reply.content = body_of("<p/>");
  http_output with_content;
  // 418 is not among the known codes, so the status line becomes that of 500, while the reply's
  // own headers and content are kept. These headers stay in the order given, unlike the sorted
  // ones of a request.
  zorvi::http_write_response(with_content, 418, reply);
  ASSERT_EQ(with_content.size(), 2u);
  EXPECT_EQ(text_of(with_content.front()),
            "HTTP/1.0 500 Internal Server Error\r\nContent-Type: text/html\r\nX-B: 1\r\nConnection: Keep-Alive\r\n"
            "Content-Length: 4\r\n\r\n");
  EXPECT_EQ(with_content.back(), reply.content);

  EXPECT_EQ(zorvi::http_stock_reply(204), "HTTP/1.0 204 No Content\r\n");
  EXPECT_EQ(zorvi::http_stock_reply(999), "HTTP/1.0 500 Internal Server Error\r\n");
}

TEST(ServiceConstants, StatusLinesAndSchemes) {
  EXPECT_EQ(zorvi::http_status_line(200), "HTTP/1.0 200 OK\r\n");
  // 8 for the version, 1 blank, 3 digits, 1 blank, 2 for "OK" and 2 for the line end make 17; a
  // counted terminating zero would make it 18.
  EXPECT_EQ(zorvi::http_status_line(200).size(), 17u);
  for (int unknown : {405, 206, 100, 0, -1}) EXPECT_EQ(zorvi::http_status_line(unknown), zorvi::http_status_line(500));
  const std::vector<std::pair<int, const char*>> lines = {
      {201, "Created"}, {202, "Accepted"}, {300, "Multiple Choices"}, {301, "Moved Permanently"},
      {302, "Moved Temporarily"}, {304, "Not Modified"}, {400, "Bad Request"}, {401, "Unauthorized"},
      {403, "Forbidden"}, {501, "Not Implemented"}, {502, "Bad Gateway"}, {503, "Service Unavailable"}};
  for (const auto& line : lines)
    EXPECT_EQ(zorvi::http_status_line(line.first),
              "HTTP/1.0 " + std::to_string(line.first) + " " + line.second + "\r\n");

  EXPECT_EQ(zorvi::zq_ad_scheme.size(), 7u);
  EXPECT_EQ(std::string("duze://clip").compare(0, 7, zorvi::zq_ad_scheme), 0);
  // This text has only 6 characters. compare clamps to what is there, so an address shorter than
  // the scheme simply does not match.
  EXPECT_NE(std::string("duze:/").compare(0, 7, zorvi::zq_ad_scheme), 0);
  EXPECT_EQ(zorvi::vl_seg_scheme, "vlseg://");
  EXPECT_EQ(zorvi::pt_seg_scheme, "ptseg://");
  // Searching backwards from position 0 can only match at the start, which makes this a test for a
  // prefix.
  EXPECT_EQ(zorvi::pt_item_info_url.rfind("http://", 0), 0u);
  EXPECT_NE(zorvi::pt_item_info_url.find("/itemInfo?appKey=3fb3f06035c18b37&format=json&itemCodes="), std::string::npos);
  EXPECT_NE(zorvi::pt_item_segs_url.find("/outplay/goto/getItemSegs.action?iid="), std::string::npos);
  EXPECT_EQ(zorvi::pt_segment_file_url.substr(zorvi::pt_segment_file_url.size() - 3), "/f?");
  EXPECT_NE(zorvi::vl_video_page_prefix.find("/v_show/id_"), std::string::npos);
}

}  // namespace
