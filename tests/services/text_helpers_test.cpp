/*
 * Pins the edge cases of the text helpers with small tables: quotes, lower-casing that respects
 * double-byte characters, conversion up to a null, and splitting a URL. The helpers are
 * independent of each other and share no state.
 */
#include "services/text_helpers.h"

#include <gtest/gtest.h>

namespace {

TEST(TextHelpersTest, StripQuotes) {
  // At most one quote goes from each end, so three quotes leave one, and a lone quote leaves
  // nothing.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"\"C:/a b\"", "C:/a b"}, {"\"open", "open"}, {"close\"", "close"},
      {"\"", ""},               {"", ""},           {"\"\"\"", "\""},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_quotes(c.in), c.out) << c.in;
}

TEST(TextHelpersTest, LowerCaseLeavesDoubleBytePairsAlone) {
  // The four checks sit on the limits: a lead of 0x80 or 0xFE is accepted and 0xFF is not; a trail
  // of 0x40 is accepted and 0x3F is not.
  EXPECT_TRUE(is_double_byte_pair(0x80, 0x40));
  EXPECT_TRUE(is_double_byte_pair(0xFE, 0xFE));
  EXPECT_FALSE(is_double_byte_pair(0xFF, 0x40));
  EXPECT_FALSE(is_double_byte_pair(0x80, 0x3F));

  EXPECT_EQ(to_lower_double_byte_aware(L"Player.EXE"), L"player.exe");
  // 0xB1 0x41 is a pair: the 'A' (0x41) is its trail byte and stays.
  EXPECT_EQ(to_lower_double_byte_aware(std::wstring{0xB1, L'A', L'B'}), (std::wstring{0xB1, L'A', L'b'}));
  EXPECT_EQ(to_lower_double_byte_aware(L"ZÀ"), L"zÀ");  // only A..Z change
}

TEST(TextHelpersTest, AnsiToWideStopsAtTheFirstNull) {
  EXPECT_EQ(ansi_to_wide(""), L"");
  EXPECT_EQ(ansi_to_wide("播放"), L"播放");
  EXPECT_EQ(ansi_to_wide(std::string("ab\0cd", 5)), L"ab");
}

TEST(TextHelpersTest, SplitUrlHostPort) {
  // A missing port gives 80 and a missing path "/", while a port that is not a number gives 0. The
  // host keeps its case.
  const struct {
    const wchar_t* url;
    const wchar_t* host;
    int port;
    const wchar_t* path;
  } cases[] = {
      {L"http://example.org:8080/a/b?c", L"example.org", 8080, L"/a/b?c"},
      {L"HTTP://Example.org/x", L"Example.org", 80, L"/x"},
      {L"example.org", L"example.org", 80, L"/"},
      {L"example.org:81", L"example.org", 81, L"/"},
      {L"http://", L"http", 0, L"//"},  // too short to carry the scheme
      {L"h:x/y", L"h", 0, L"/y"},
  };
  for (const auto& c : cases) {
    std::wstring host, path;
    int port = -1;
    EXPECT_TRUE(split_url_host_port(c.url, host, port, path));
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(port, c.port);
    EXPECT_EQ(path, c.path);
  }
}

}  // namespace
