/*
 * Runs the URL parser over tables of good and bad input and pins the small text helpers that trim,
 * join, cut out and clean strings. parse_url reports through an error code and fills url_parts as
 * it goes, so the tests look at both the code and the parts. The helper tests concentrate on
 * edges: empty or null input, missing markers and text that has to be left alone.
 */
#include "commons/string_helpers.h"
#include "commons/url.h"

#include <boost/asio/error.hpp>
#include <gtest/gtest.h>

namespace qu = qel::utils;

namespace {

TEST(ParseUrl, TableOfGoodUrls) {
  struct Case {
    const char* url;
    const char* scheme;
    const char* host;
    unsigned port;
    const char* path;
  };
  // A missing port becomes 443 for "https" and 80 otherwise; the scheme keeps its case and "HTTPS"
  // gets 80. User info is cut off when it holds a colon, so "user@host" stays whole as the host.
  // The path keeps query and fragment, and an IPv6 host keeps its brackets.
  const Case cases[] = {
      {"http://example.org/a/b?c=d#e", "http", "example.org", 80, "/a/b?c=d#e"},
      {"https://example.org", "https", "example.org", 443, ""},
      {"HTTPS://example.org/", "HTTPS", "example.org", 80, "/"},
      {"http://example.org:8080/x", "http", "example.org", 8080, "/x"},
      {"https://example.org:65535", "https", "example.org", 65535, ""},
      {" \thttp://h/p", "http", "h", 80, "/p"},
      {"http://user:pw@host:81/p", "http", "host", 81, "/p"},
      {"http://user@host/p", "http", "user@host", 80, "/p"},
      {"http://host/p@x:y", "http", "host", 80, "/p@x:y"},
      {"http://[::1]:8000/v", "http", "[::1]", 8000, "/v"},
      {"http://[fe80::1]", "http", "[fe80::1]", 80, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    qu::url_parts parts;
    // Starts as an error, so the check below proves that a successful parse clears it.
    boost::system::error_code ec = boost::asio::error::eof;
    qu::parse_url(c.url, parts, ec);
    EXPECT_FALSE(ec);
    EXPECT_EQ(parts.scheme, c.scheme);
    EXPECT_EQ(parts.host, c.host);
    EXPECT_EQ(parts.port, c.port);
    EXPECT_EQ(parts.path, c.path);
  }
}

TEST(ParseUrl, BadUrlsFailWithInvalidArgument) {
  // All of these give the same error code. A port has to be made of digits and fit in 65535; the
  // twenty-digit one also shows that a number too long for an integer is refused and does not wrap
  // round.
  const char* cases[] = {
      "",                       // empty
      "   ",                    // blanks only
      "example.org/path",       // no scheme
      "http:/example.org",      // no "//"
      "http:example.org",       //
      "http://",                // missing host
      "http:///path",           //
      "http://:8080/",          //
      "http://user:pw@/x",      //
      "http://host:8a/",        // bad port
      "http://host:/",          // empty port
      "http://host:65536/",     // out of range
      "http://host:99999999999999999999/",
      "http://host:-1/",
      "http://[::1/",           // unclosed bracket
      "http://[::1]x/",         // junk after the literal
  };
  for (const char* url : cases) {
    SCOPED_TRACE(url);
    qu::url_parts parts;
    boost::system::error_code ec;
    qu::parse_url(url, parts, ec);
    EXPECT_EQ(ec, boost::asio::error::invalid_argument);
  }
}

TEST(ParseUrl, FailureKeepsWhatWasParsed) {
  qu::url_parts parts;
  boost::system::error_code ec;
  // Scheme and host are stored before the port is checked, so they survive the bad "12x"; the path
  // comes after it and stays empty.
  qu::parse_url("https://host:12x/p", parts, ec);
  EXPECT_EQ(ec, boost::asio::error::invalid_argument);
  EXPECT_EQ(parts.scheme, "https");
  EXPECT_EQ(parts.host, "host");
  EXPECT_EQ(parts.path, "");
}

TEST(TextHelpers, TrimJoinAndExtract) {
  // Halves move away from zero on both sides, so -2.5 becomes -3 and not -2.
  EXPECT_EQ(qu::round_half_away(2.5), 3.0);
  EXPECT_EQ(qu::round_half_away(-2.5), -3.0);
  EXPECT_EQ(qu::round_half_away(2.4), 2.0);

  // The first argument is a set of characters, cut from both ends but not from the middle. An
  // empty set cuts nothing, and text made up of set characters becomes empty.
  EXPECT_EQ(qu::trim_set(" \t", "\t a b  "), "a b");
  EXPECT_EQ(qu::trim_set("", " a "), " a ");
  EXPECT_EQ(qu::trim_set("x", "xxx"), "");
  EXPECT_EQ(qu::trim_char("--a-b--", '-'), "a-b");
  EXPECT_EQ(qu::trim_char(nullptr, '-'), "");

  char a[] = "a", b[] = "b c";
  char* items[] = {a, b};
  // A blank follows each item, the last one included.
  EXPECT_EQ(qu::join_with_blanks(2, items), "a b c ");
  EXPECT_EQ(qu::join_args(0, items), "");

  // The value is trimmed. Without the end marker it runs to the end of the text; without the start
  // marker it is empty.
  EXPECT_EQ(qu::value_between("x: <  val  > y", "<", ">"), "val");
  EXPECT_EQ(qu::value_between("key= tail  ", "key=", ";"), "tail");
  EXPECT_EQ(qu::value_between("none", "<", ">"), "");

  std::string out = "old";
  // Blanks and repeated equal signs between the name and the value are skipped, so "name = = value
  // ;" gives "value". An empty value still counts as found; a missing name returns false.
  EXPECT_TRUE(qu::extract_between("a=1; name = = value ;b", "name", ";", out));
  EXPECT_EQ(out, "value");
  EXPECT_TRUE(qu::extract_between("name=", "name", ";", out));
  EXPECT_EQ(out, "");
  EXPECT_FALSE(qu::extract_between("abc", "name", ";", out));
}

TEST(TextHelpers, FileNamesAndVideoIds) {
  // Eleven characters become '-': nine punctuation marks, the tab and the byte 1. That byte's
  // escape ends before 'l', which is no hex digit. Blanks and dots stay.
  std::string name = "a\\b/c:d*e?f\"g<h>i|j\tk\x01l m.mkv";
  qu::sanitize_file_name(name);
  EXPECT_EQ(name, "a-b-c-d-e-f-g-h-i-j-k-l m.mkv");

  // "MTIzNDU2Nzg5" is base64 of "123456789".
  EXPECT_EQ(qu::video_id_from_page_url("http://v.example/v_show/id_XMTIzNDU2Nzg5.html"), 123456789 >> 2);
  // Three ways to get 0: eleven encoded characters where the good id has twelve, no "/v_show/id_X"
  // before the id, and twelve characters outside the base64 alphabet.
  EXPECT_EQ(qu::video_id_from_page_url("http://v.example/v_show/id_XMTIzNDU2Nzg"), 0);
  EXPECT_EQ(qu::video_id_from_page_url("http://v.example/show/MTIzNDU2Nzg5.html"), 0);
  EXPECT_EQ(qu::video_id_from_page_url("/v_show/id_X!!!!!!!!!!!!"), 0);
}

}  // namespace
