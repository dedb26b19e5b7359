// URL splitting and percent coding.
#include "PlayCore/ffmpeg/net/url_parts.h"

#include <boost/asio/error.hpp>
#include <gtest/gtest.h>

using namespace zorvi;

// Each row lists the parts expected of one URL. A missing or empty port falls back to the scheme's
// default, 80 or 443, leading blanks are skipped, and an IPv6 host loses its brackets. A port too
// big for 16 bits keeps its low half: 70000 - 65536 gives 4464.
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

// An error does not wipe the result: the parts read before the fault stay in it.
TEST(ParseHostPort, MalformedUrlsReportInvalidArgumentAndKeepWhatWasFound) {
  boost::system::error_code ec;
  host_port hp = parse_host_port("", ec);
  EXPECT_EQ(ec, boost::asio::error::invalid_argument);
  EXPECT_EQ(hp.port, 80);

  // The scheme and host are already stored when the port text "8a" is refused.
  hp = parse_host_port("http://h:8a/x", ec);
  EXPECT_EQ(ec, boost::asio::error::invalid_argument);
  EXPECT_EQ(hp.scheme, "http");
  EXPECT_EQ(hp.host, "h");

  // With one slash missing there is no host, so the path starts at the single slash, and the https
  // default port stands.
  hp = parse_host_port("https:/h/x", ec);
  EXPECT_EQ(ec, boost::asio::error::invalid_argument);
  EXPECT_EQ(hp.scheme, "https");
  EXPECT_EQ(hp.port, 443);
  EXPECT_EQ(hp.path, "/h/x");

  hp = parse_host_port("http://[::1:80/x", ec);
  EXPECT_EQ(ec, boost::asio::error::invalid_argument);

  hp = parse_host_port("no scheme here", ec);
  EXPECT_EQ(ec, boost::asio::error::invalid_argument);

  // ec still holds the failure of the call above, so this passes only if a successful parse resets
  // it.
  parse_host_port("http://ok/", ec);
  EXPECT_FALSE(ec);  // cleared again by a good URL
}

// A space travels as '+', and the encoder writes lower-case hex while the decoder takes both
// cases.
TEST(PercentCoding, EncodesLowerCaseAndDecodesStrictly) {
  std::string out;
  percent_encode("a-b_c.d~e f/\xE4", out);
  EXPECT_EQ(out, "a-b_c.d~e+f%2f%e4");

  ASSERT_TRUE(percent_decode("a+b%2F%e4x", out));
  EXPECT_EQ(out, "a b/\xE4x");
  EXPECT_TRUE(percent_decode("", out));
  EXPECT_EQ(out, "");
  // An escape needs two hex digits: these are cut short or hold a letter beyond f.
  for (const char* bad : {"abc%4", "abc%", "%zz", "%4g"}) {
    EXPECT_FALSE(percent_decode(bad, out)) << bad;
  }
  std::string round;
  percent_encode("\x01\xFF text", out);
  ASSERT_TRUE(percent_decode(out, round));
  EXPECT_EQ(round, "\x01\xFF text");
}
