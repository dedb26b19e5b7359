/*
 * Feeds raw HTTP messages to the request and response parsers and checks what comes out, either as
 * a transcript of states, headers and bodies or through the parser's own accessors. An http_feed
 * wraps a parser, takes the bytes piece by piece and shows the flags, the unread bytes and whether
 * the connection has closed; where the ownership of buffers matters, consume is called directly
 * instead. The table of real messages goes through many splits, each compared with the transcript
 * of the unsplit bytes. Malformed input and limits have tables of their own, because there the
 * parser has to stop early. Parsers keep state between calls, so each message gets a new one.
 */
#include "PlayCore/ffmpeg/net/http_parser.h"

#include "tests/PlayCore/ffmpeg/net/support/http_feed.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using velor_test::http_feed;
using zorvi::http_parser;
using zorvi::http_request_parser;
using zorvi::http_response_parser;

// True picks the request parser, false the response parser. The base-class pointer lets one table
// of cases drive both kinds through the same code.
std::unique_ptr<http_parser> make_parser(bool request) {
  if (request) return std::make_unique<http_request_parser>();
  return std::make_unique<http_response_parser>();
}

// The transcript of a message fed in the given pieces, before and after the
// peer closes.
std::string transcript(bool request, bool whole_body, const std::vector<std::string>& pieces) {
  // Built anew on each call: a parser carries its state, headers and body from one feed to the
  // next, so a reused one would mix an earlier message into the comparison.
  auto parser = make_parser(request);
  return velor_test::transcript_of(*parser, whole_body, pieces);
}

// The unsplit feed, whose transcript is the baseline for the other splits.
std::vector<std::string> whole(const std::string& text) { return {text}; }

// Each piece is a string of one character, so the parser has to stop and resume between any two
// bytes, even between a CR and its LF.
std::vector<std::string> byte_by_byte(const std::string& text) {
  std::vector<std::string> pieces;
  for (char c : text) pieces.emplace_back(1, c);
  return pieces;
}

// Cuts the text into pieces of 1 to 40 bytes. The seed fixes the sequence, so a seed printed by a
// failing check gives the same cuts again with the same standard library.
std::vector<std::string> random_split(const std::string& text, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> pieces;
  // A length of at least 1 keeps the loop moving, and substr clamps the last piece. With 60 bytes
  // of text, at 50 and a length of 40, the piece holds 10 bytes, at becomes 90 and the loop ends.
  // Empty text gives no pieces.
  for (size_t at = 0; at < text.size();) {
    const size_t length = std::uniform_int_distribution<size_t>(1, 40)(random);
    pieces.push_back(text.substr(at, length));
    at += length;
  }
  return pieces;
}

// One row of the message table. The request field picks the parser; whole_body says whether the
// body is kept until it is complete or handed over as it arrives. The expected strings are
// searched for independently of each other, so their order is not checked, but one that contains
// newlines does pin the neighbouring lines.
struct message_case {
  const char* name;
  bool request;
  bool whole_body;
  std::string bytes;
  std::vector<std::string> expected;  // lines the transcript must contain
};

// Real messages: requests of curl 7.88 and Python 3.11, replies of Python's
// http.server, and the shapes the engine's own peers send.
const std::vector<message_case>& messages() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid. In
  // the expected text a range prints as start-end/total. A message without Content-Range has start
  // -1, end -1 and total 0, which reads "range -1--1/0"; "bytes 100-109/1000" reads "range
  // 100-109/1000".
  static const std::vector<message_case> cases = {
      {"curl_get", true, true,
       "GET /help HTTP/1.1\r\nHost: 127.0.0.1:18433\r\nUser-Agent: curl/7.88.1\r\nAccept: */*\r\n\r\n",
       {"request GET /help HTTP/1.1 at finished length 0", "  Host=127.0.0.1:18433\n", "  Accept=*/*\n",
        "at finished unread []"}},
      {"curl_post_with_range", true, true,
       "POST /seek%20100 HTTP/1.1\r\nHost: 127.0.0.1:18433\r\nContent-Range: bytes 0-99/9\r\n"
       "User-Agent: curl/7.88.1\r\nAccept: */*\r\nContent-Length: 9\r\n"
       "Content-Type: application/x-www-form-urlencoded\r\n\r\nvolume=50",
       {"request POST /seek%20100 HTTP/1.1 at finished length 9 range 0-99/9", "  body [volume=50]"}},
      {"python_urllib", true, true,
       "GET /volume+50 HTTP/1.1\r\nAccept-Encoding: identity\r\nHost: 127.0.0.1:18434\r\n"
       "User-Agent: Python-urllib/3.11\r\nConnection: close\r\n\r\n",
       {"request GET /volume+50 HTTP/1.1 at finished", "  Connection=close\n"}},
      {"http_1_0_request_has_no_body", true, true, "GET /help HTTP/1.0\r\n\r\n",
       {"request GET /help HTTP/1.0 at finished", "at finished unread []"}},
      {"pipelined_requests_keep_their_own_headers", true, true,
       "POST /a HTTP/1.1\r\nContent-Length: 3\r\nX-First: 1\r\n\r\nabcGET /b HTTP/1.1\r\nHost: h\r\n\r\n",
       {"request POST /a HTTP/1.1 at finished length 3", "  body [abc]",
        "request GET /b HTTP/1.1 at finished length 0 range -1--1/0\n  Host=h\n  body []"}},
      {"continuation_line_keeps_the_stored_value", true, true,
       "GET / HTTP/1.1\r\nX-Long: first\r\n  second\r\n\r\n", {"  X-Long=first\n", "at finished"}},
      {"python_http_server_reply", false, true,
       "HTTP/1.0 200 OK\r\nServer: SimpleHTTP/0.6 Python/3.11.7\r\nDate: Sat, 12 Dec 2026 20:39:04 GMT\r\n"
       "Content-type: text/plain\r\nContent-Length: 12\r\nLast-Modified: Sat, 12 Dec 2026 20:39:02 GMT\r\n\r\n"
       "hello world\n",
       {"response 200 OK HTTP/1.0 at finished length 12", "  Content-type=text/plain\n", "  body [hello world\n]",
        "at finished closed"}},
      {"python_http_server_not_found", false, true,
       "HTTP/1.0 404 File not found\r\nServer: SimpleHTTP/0.6 Python/3.11.7\r\nConnection: close\r\n"
       "Content-Type: text/html;charset=utf-8\r\nContent-Length: 5\r\n\r\n<p/>\n",
       {"response 404 File not found HTTP/1.0 at finished length 5", "  body [<p/>\n]"}},
      {"ranged_segment_streamed", false, false,
       "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 100-109/1000\r\nContent-Length: 10\r\n\r\n0123456789",
       {"response 206 Partial Content HTTP/1.1 at finished length 10 range 100-109/1000",
        "  body [0123456789]\nat finished closed\nthe peer closes"}},
      {"bytes_beyond_the_length_are_no_body", false, false,
       "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbodyEXTRA", {"  body [body]\nat finished closed"}},
      {"chunked_reply", false, false,
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n7;ext=abc\r\n, world\r\n0\r\n\r\n",
       {"at chunk_header_start length 0 range -1--1/0\n  Transfer-Encoding=chunked\n  body [hello]",
        "  body [, world]", "at finished length 0", "at finished closed\nthe peer closes"}},
      {"chunked_reply_whole_body", false, true,
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", {"  body [abc]", "at finished closed"}},
      // Without a length a reply's body runs to the close, in 1.1 as in 1.0:
      // streamed as it comes, or kept and handed over whole at the close.
      {"http_1_0_reply_runs_to_the_close", false, false, "HTTP/1.0 200 OK\r\nServer: x\r\n\r\nstream of bytes",
       {"at body unread [] taken [stream of bytes]\nthe peer closes\nresponse 200 OK HTTP/1.0 at finished",
        "  body [stream of bytes]\nat finished closed"}},
      {"http_1_1_reply_without_length_streams_to_the_close", false, false,
       "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\n\r\nfirst bytes",
       {"at body unread [] taken [first bytes]\nthe peer closes\nresponse 200 OK HTTP/1.1 at finished length 0",
        "  body [first bytes]\nat finished closed"}},
      {"http_1_1_reply_without_length_is_whole_at_the_close", false, true,
       "HTTP/1.1 302 Found\r\nLocation: http://h/x\r\n\r\nmoved",
       {"at body unread [moved]\nthe peer closes\nresponse 302 Found HTTP/1.1 at finished length 0",
        "  Location=http://h/x\n  body [moved]\nat finished closed"}},
      // A length of 0, and the statuses that never have a body, end at the head.
      {"length_0_ends_at_the_head", false, false, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
       {"response 200 OK HTTP/1.1 at finished length 0", "  body []\nat finished closed\nthe peer closes"}},
      {"no_content_ends_at_the_head", false, false, "HTTP/1.1 204 No Content\r\n\r\n",
       {"response 204 No Content HTTP/1.1 at finished", "  body []\nat finished closed\nthe peer closes"}},
      {"not_modified_ends_at_the_head", false, true, "HTTP/1.0 304 Not Modified\r\n\r\n",
       {"response 304 Not Modified HTTP/1.0 at finished", "  body []\nat finished closed\nthe peer closes"}},
      {"a_close_cuts_a_sized_body_short", false, true, "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nshort",
       {"at body unread [short]\nthe peer closes\ncut short in body\nat body closed\n"}},
      {"interim_reply_is_malformed", false, true, "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n\r\n",
       {"malformed in erroneous"}},
  };
  return cases;
}

// Whether a reply runs to the close or ends by its length or its chunks, the
// owner sees the same messages and bodies however the peer's bytes were split.
TEST(HttpParser, RealMessagesParseTheSameInAnySplit) {
  for (const auto& c : messages()) {
    SCOPED_TRACE(c.name);
    const std::string expected = transcript(c.request, c.whole_body, whole(c.bytes));
    // The baseline is checked against the table first. The comparisons below only show that the
    // splits agree with each other, which they would also do if all were wrong in the same way.
    for (const auto& line : c.expected) EXPECT_NE(expected.find(line), std::string::npos) << line << "\nin\n" << expected;
    EXPECT_EQ(transcript(c.request, c.whole_body, byte_by_byte(c.bytes)), expected);
    // Tries each cut into two pieces, both ends included, so a message of 22 bytes gets 23 splits.
    // At 0 and at the full size one piece is empty, and that must not change the transcript
    // either.
    for (size_t at = 0; at <= c.bytes.size(); ++at)
      EXPECT_EQ(transcript(c.request, c.whole_body, {c.bytes.substr(0, at), c.bytes.substr(at)}), expected) << "at " << at;
    // Several cuts within one message, which the two-piece loop cannot produce, at distances less
    // regular than single bytes.
    for (unsigned seed = 1; seed <= 20; ++seed)
      EXPECT_EQ(transcript(c.request, c.whole_body, random_split(c.bytes, seed)), expected) << "seed " << seed;
  }
}

// Wherever the defect sits, in the start line, a header, a chunk size or a limit, the outcome must
// be the same: the erroneous state, the closing flag set and the feed closed.
TEST(HttpParser, MalformedInputEndsInTheErroneousState) {
  // 9000 bytes exceed the 8 KiB (8192) allowed for one line but stay far below the 64 KiB for the
  // head, so only the line limit can stop these cases.
  const std::string big(9000, 'a');
  struct bad {
    const char* name;
    bool request;
    bool whole_body;
    std::string bytes;
  };
  std::string many_headers = "GET / HTTP/1.1\r\n";
  // One line more than the 100 allowed. The 101 lines are 8 to 10 bytes long, 900 bytes together,
  // so neither the line limit nor the head limit can be the cause.
  for (int i = 0; i < 101; ++i) many_headers += "X-" + std::to_string(i) + ": v\r\n";
  std::string big_head = "GET / HTTP/1.1\r\n";
  // Each line has about 4000 bytes, below the line limit, and 20 lines are below the count limit.
  // Together they make some 80,000 bytes, so only the 64 KiB limit on the head is exceeded.
  for (int i = 0; i < 20; ++i) big_head += "X-" + std::to_string(i) + ": " + std::string(4000, 'v') + "\r\n";
  // Several values sit just past a boundary: 9223372036854775808 is 2^63, one more than int64_t
  // holds; the chunk size 1000000000000000 is hexadecimal for 2^60, one more than the
  // fifteen-digit size accepted in the next test; 65537 and 8388609 are one byte over 64 KiB and 8
  // MiB. The last two are refused on the declared length alone, as no body follows.
  const std::vector<bad> cases = {
      {"status_without_reason", false, true, "HTTP/1.1 200\r\n\r\n"},
      {"status_of_four_digits", false, true, "HTTP/1.1 2000 OK\r\n\r\n"},
      {"version_of_ten_digits", false, true, "HTTP/1234567890.1 200 OK\r\n\r\n"},
      {"byte_0x80_in_a_value", false, true, "HTTP/1.1 200 OK\r\nX: a\x80\r\n\r\n"},
      {"negative_length", false, true, "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n"},
      {"overflowing_length", false, false, "HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775808\r\n\r\n"},
      {"overflowing_range", false, false, "HTTP/1.1 206 OK\r\nContent-Range: bytes 0-99999999999999999999/1\r\n\r\n"},
      {"chunk_size_of_sixteen_digits", false, false, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1000000000000000\r\n"},
      {"chunk_size_not_hex", false, false, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"},
      {"start_line_over_8_KiB", true, true, "GET /" + big + " HTTP/1.1\r\n\r\n"},
      {"header_line_over_8_KiB", true, true, "GET / HTTP/1.1\r\nX: " + big + "\r\n\r\n"},
      {"more_than_100_header_lines", true, true, many_headers + "\r\n"},
      {"head_over_64_KiB", true, true, big_head + "\r\n"},
      {"request_body_over_64_KiB", true, true, "POST / HTTP/1.1\r\nContent-Length: 65537\r\n\r\n"},
      {"whole_reply_body_over_8_MiB", false, true, "HTTP/1.1 200 OK\r\nContent-Length: 8388609\r\n\r\n"},
      {"control_byte_in_uri", true, true, "GET /a\x01 HTTP/1.1\r\n\r\n"},
      {"no_blank_after_the_colon", true, true, "GET / HTTP/1.1\r\nHost:h\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parser = make_parser(c.request);
    http_feed feed(*parser, c.whole_body);
    // Fed as a connection reads; the parser gives up before holding it all.
    size_t fed = 0;
    for (const auto& piece : random_split(c.bytes, 7)) {
      fed += piece.size();
      // A false result means that the feed takes no more; stopping here leaves fed at the number
      // of bytes offered up to that point.
      if (!feed.feed(piece)) break;
    }
    EXPECT_TRUE(feed.closed());
    EXPECT_EQ(parser->state_name(parser->get_state()), std::string("erroneous"));
    EXPECT_TRUE(feed.flags().closing);
    // A piece has at most 40 bytes, so a larger remainder would mean that earlier pieces had piled
    // up in the buffer.
    EXPECT_LE(feed.unread().size(), 40u);
    // Only head_over_64_KiB is this long. The limit of 65,536 bytes plus one header line of about
    // 4,000 and one piece of 40 stays under 70,000, so the check leaves room for finishing the
    // line in which the limit is crossed.
    if (c.bytes.size() > 70000) {
      EXPECT_LT(fed, 70000u);
    }
  }
}

TEST(HttpParser, LimitsAcceptWhatFitsExactly) {
  std::string head = "POST / HTTP/1.1\r\nContent-Length: 65536\r\n";
  // With Content-Length this makes 99 header lines; the table above has 101 refused.
  for (int i = 0; i < 98; ++i) head += "X-" + std::to_string(i) + ": v\r\n";
  head += "\r\n";
  http_request_parser parser;
  http_feed feed(parser, true);
  // A body of exactly 64 KiB, the counterpart of the refused 65537. Head and body come in a single
  // piece, so the limit on the head must not count the body bytes behind it.
  feed.feed(head + std::string(65536, 'b'));
  EXPECT_NE(feed.transcript().find("request POST / HTTP/1.1 at finished length 65536"), std::string::npos);

  http_response_parser chunks;
  http_feed chunk_feed(chunks, false);
  // Fifteen hexadecimal digits, 2^60 - 1, are the largest size that passes. Only the size line is
  // fed, so the connection must stay open and wait for the chunk's data.
  chunk_feed.feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffffffffffffff\r\n");
  EXPECT_FALSE(chunk_feed.closed());
  EXPECT_EQ(chunks.chunk_size(), 0xfffffffffffffffLL);
}

TEST(HttpParser, HugeBodiesStreamWithoutGrowingTheReceiveBuffer) {
  const std::string megabyte(1 << 20, 'x');
  // A chunk that claims almost 2^60 bytes, a reply with a 1 TiB length, one
  // without a length.
  const std::vector<std::string> heads = {
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffffffffffffff\r\n",
      "HTTP/1.1 200 OK\r\nContent-Length: 1099511627776\r\n\r\n",
      "HTTP/1.1 200 OK\r\n\r\n",
  };
  for (const auto& head : heads) {
    SCOPED_TRACE(head);
    http_response_parser parser;
    http_feed feed(parser, false);
    // An ASSERT, not an EXPECT: if the head were refused, the megabytes fed afterwards would prove
    // nothing.
    ASSERT_TRUE(feed.feed(head));
    for (int i = 0; i < 16; ++i) {
      ASSERT_TRUE(feed.feed(megabyte));
      // Checked after each megabyte, not just at the end, so that a buffer which grows for a while
      // and is emptied later fails too.
      ASSERT_EQ(feed.unread().size(), 0u);
    }
    // 16 MiB is twice the 8 MiB at which whole-body mode gives up, which shows that the limit does
    // not apply to streamed bodies. The feed gathers what the parser hands over, while the parser
    // only counts it.
    EXPECT_EQ(feed.body().size(), 16u << 20);
    EXPECT_EQ(parser.body_received(), int64_t(16) << 20);
  }

  // A reply without a length in whole-body mode stops at 8 MiB.
  http_response_parser unsized;
  http_feed unsized_feed(unsized, true);
  unsized_feed.feed("HTTP/1.0 200 OK\r\n\r\n");
  // The work is done in the condition, hence the empty loop body. At most 9 MiB are offered, one
  // more than the limit, and the loop ends as soon as feed returns false.
  for (int i = 0; i < 9 && unsized_feed.feed(megabyte); ++i) {
  }
  EXPECT_TRUE(unsized_feed.closed());
}

TEST(HttpParser, OneMessageInOneBuffer) {
  zorvi::http_connection_flags flags;
  auto in = std::shared_ptr<zorvi::buffer>(new zorvi::buffer());
  const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
  in->sputn(reply.data(), static_cast<std::streamsize>(reply.size()));
  // Kept only to compare addresses: consume takes the shared pointer by reference and puts another
  // buffer in its place.
  zorvi::buffer* original = in.get();
  http_response_parser parser;
  // The result has three values: true for a finished message, false when there is nothing to read,
  // and indeterminate, as in HeaderMeanings, when more bytes are needed.
  EXPECT_TRUE(parser.consume(flags, in));
  ASSERT_EQ(parser.body().size(), 1u);
  EXPECT_EQ(parser.body().front().get(), original);  // handed over, not copied
  // The head has been taken off the front of the buffer, so only "hello" is left in it.
  EXPECT_EQ(parser.body().front()->size(), 5u);
  // The caller must get a different buffer to read into; with the same one, later bytes from the
  // peer would land behind the body already handed over.
  EXPECT_NE(in.get(), original);
  EXPECT_EQ(in->size(), 0u);
  EXPECT_TRUE(flags.closing);
  EXPECT_TRUE(parser.header_done());
  EXPECT_NE(parser.find_header("Content-Length"), parser.headers().end());
  EXPECT_EQ(parser.get_header("Content-Length"), "5");
  EXPECT_EQ(parser.get_header(""), "");
  // An absent name gives an empty string, so get_header cannot tell a missing header from one with
  // an empty value. Compare find_header with headers().end() where that matters.
  EXPECT_EQ(parser.get_header("Missing"), "");

  // Nothing unread: false, and nothing changes.
  EXPECT_FALSE(parser.consume(flags, in));
  std::shared_ptr<zorvi::buffer> none;
  // A null pointer counts as nothing unread, just like an empty buffer.
  EXPECT_FALSE(parser.consume(flags, none));
  EXPECT_EQ(parser.state_name(parser.get_state()), std::string("finished"));

  // Streamed (whole-body mode off): bytes beyond the length stay unread.
  http_response_parser streamed;
  zorvi::http_connection_flags stream_flags;
  auto extra = std::shared_ptr<zorvi::buffer>(new zorvi::buffer());
  const std::string longer = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbodyEXTRA";
  extra->sputn(longer.data(), static_cast<std::streamsize>(longer.size()));
  EXPECT_TRUE(streamed.consume(stream_flags, extra));
  ASSERT_EQ(streamed.body().size(), 1u);
  EXPECT_EQ(streamed.body().front()->size(), 4u);
  // Nine bytes follow the head; the length claims four of them and "EXTRA" stays with the caller.
  EXPECT_EQ(extra->size(), 5u);
  EXPECT_TRUE(stream_flags.body_ready);
}

TEST(HttpParser, HeaderMeanings) {
  struct header_case {
    std::string header;
    int64_t length, start, end, total;
    bool chunked;
  };
  // A row with -1, -1 and 0 has no range. The word "bytes" before a range is optional: the first
  // two rows give the same numbers.
  const std::vector<header_case> cases = {
      {"Content-Range: bytes 0-99/1000", 0, 0, 99, 1000, false},
      {"Content-Range: 0-99/1000", 0, 0, 99, 1000, false},
      {"Content-Range: bytes */1000", 0, 0, 1000, 0, false},
      {"content-length: 5", 0, -1, -1, 0, false},
      {"Content-Length: 5x", 0, -1, -1, 0, false},
      {"Content-Length: 7", 7, -1, -1, 0, false},
      {"Transfer-Encoding: chunked", 0, -1, -1, 0, true},
      {"Transfer-Encoding: Chunked", 0, -1, -1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    http_response_parser parser;
    http_feed feed(parser, false);
    // Only the head is fed, so the values checked below come from the header line alone, even
    // where a body is still due.
    feed.feed("HTTP/1.1 206 Partial\r\n" + c.header + "\r\n\r\n");
    EXPECT_EQ(parser.content_length(), c.length);
    EXPECT_EQ(parser.range_start(), c.start);
    EXPECT_EQ(parser.range_end(), c.end);
    EXPECT_EQ(parser.total_length(), c.total);
    EXPECT_EQ(parser.chunked(), c.chunked);
  }

  http_response_parser keep;
  zorvi::http_connection_flags flags;
  // Set beforehand so that the change made by "Connection: close" can be seen.
  flags.keep_alive = true;
  auto in = std::shared_ptr<zorvi::buffer>(new zorvi::buffer());
  const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\nConnection: keep\r\n";
  in->sputn(head.data(), static_cast<std::streamsize>(head.size()));
  // The blank line that ends the head is missing, so the result is indeterminate. The header lines
  // read so far have taken effect all the same: keep_alive is already cleared and the header can
  // be looked up.
  EXPECT_TRUE(boost::indeterminate(keep.consume(flags, in)));
  EXPECT_FALSE(flags.keep_alive);
  EXPECT_EQ(keep.get_header("Connection"), "close");  // a repeated name keeps its first value
}

TEST(HttpParser, StateNamesAndDump) {
  http_request_parser request;
  http_response_parser response;
  EXPECT_EQ(std::string(request.state_name(0)), "method_start");
  // The names follow the numbering of the states: 0 to 22 for requests, 0 to 28 for replies.
  // Adding or removing a state shifts these numbers. A number outside the range, negative ones
  // included, gives "unknown" and not a read past the table.
  EXPECT_EQ(std::string(request.state_name(22)), "finished");
  EXPECT_EQ(std::string(request.state_name(23)), "unknown");
  EXPECT_EQ(std::string(response.state_name(0)), "http_version_h");
  EXPECT_EQ(std::string(response.state_name(28)), "finished");
  EXPECT_EQ(std::string(response.state_name(29)), "unknown");
  EXPECT_EQ(std::string(response.state_name(-1)), "unknown");
  // A new parser reports 0, but after reset() it reports -1, as checked below. Code that asks
  // whether a status has arrived has to allow for both.
  EXPECT_EQ(response.status_code(), 0);
  // The conversion to the wrong kind gives null, so callers can use it as a test of the parser's
  // kind.
  EXPECT_EQ(response.as_request_parser(), nullptr);
  EXPECT_EQ(response.as_response_parser(), &response);
  EXPECT_EQ(request.as_request_parser(), &request);

  http_feed feed(response, true);
  feed.feed("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-1/2\r\nContent-Length: 2\r\n\r\nok");
  std::ostringstream dumped;
  response.dump(dumped);
  // Headers are dumped in name order: Content-Length comes before Content-Range although it was
  // sent after it. The shared part comes first, then the fields that only a reply has.
  EXPECT_EQ(dumped.str(),
            "prot HTTP/1.1\nContent-Length: 2\nContent-Range: bytes 0-1/2\nn_got 2 r/cr 0-1/2\n"
            "sta 206 rp Partial Content\nss finished\nce 0 cs 0\n");

  http_feed request_feed(request, true);
  request_feed.feed("GET /help HTTP/1.1\r\n\r\n");
  std::ostringstream request_dump;
  request.dump(request_dump);
  EXPECT_EQ(request_dump.str(), "prot HTTP/1.1\nn_got 0 r/cr -1--1/0\nm GET uri /help\nss finished\n");

  // After a reset the parser stands at its first state with no headers and no body, whatever the
  // previous message left.
  response.reset();
  EXPECT_EQ(response.status_code(), -1);
  EXPECT_TRUE(response.body().empty());
  EXPECT_TRUE(response.headers().empty());
  EXPECT_EQ(std::string(response.state_name(response.get_state())), "http_version_h");
}

TEST(HttpParser, StatusClasses) {
  // Acceptable is narrower than success in general: of the 2xx codes tried only 200 and 206 pass,
  // while 201, 204 and 299 do not. The tested redirect codes, 300 up to 399, pass as well.
  for (int status : {200, 206, 300, 301, 302, 399}) EXPECT_TRUE(zorvi::http_status_is_acceptable(status)) << status;
  for (int status : {100, 201, 204, 299, 400, 404, 500}) EXPECT_FALSE(zorvi::http_status_is_acceptable(status)) << status;
  EXPECT_TRUE(zorvi::http_status_is_redirect(302));
  EXPECT_FALSE(zorvi::http_status_is_redirect(200));
  EXPECT_FALSE(zorvi::http_status_is_redirect(400));
}

}  // namespace
