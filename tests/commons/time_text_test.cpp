/*
 * Pins the text forms of times and durations: epoch seconds to date text, a file's modification
 * time to date text, and seconds to and from colon-separated text. The date tests share a fixture
 * that sets the process to UTC, so their expected strings hold on a machine in another zone.
 */
#include "commons/time_text.h"

#include "tests/platform/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <utime.h>

namespace qu = qel::utils;

namespace {

class LocalTimeUtc : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    // tzset makes the C library read the changed TZ before the tests convert a time.
    tzset();
  }
};

TEST_F(LocalTimeUtc, FormatTime) {
  EXPECT_EQ(qu::format_time(0), "1970-01-01 00:00");
  EXPECT_EQ(qu::format_time(1700000000), "2023-11-14 22:13");
  // A time too large for the calendar conversion gives this fixed text, which has seconds although
  // normal results do not.
  EXPECT_EQ(qu::format_time(INT64_MAX), "0000-00-00 00:00:00");
}

TEST_F(LocalTimeUtc, FileDateText) {
  wav_test::temp_folder folder;
  const std::string path = folder.file("a b.mkv");
  std::ofstream(path) << "x";
  struct utimbuf times = {1700000000, 1700000000};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
  std::string text = "unchanged";
  EXPECT_TRUE(qu::file_date_text(path, true, text));
  EXPECT_EQ(text, "2023-11-14");
  EXPECT_TRUE(qu::file_date_text(path, false, text));
  EXPECT_EQ(text, "2023-11-14 22:13");
  // A failed lookup returns false and leaves the text of the previous call in place.
  EXPECT_FALSE(qu::file_date_text(folder.file("missing"), true, text));
  EXPECT_EQ(text, "2023-11-14 22:13");
}

TEST(Durations, MinSecAndParsing) {
  EXPECT_EQ(qu::format_min_sec(125), "2:05");
  EXPECT_EQ(qu::format_min_sec(0), "0:00");
  // Minutes are not carried into hours: 7325 = 122 * 60 + 5.
  EXPECT_EQ(qu::format_min_sec(7325), "122:05");
  struct Case {
    const char* text;
    int64_t seconds;
  };
  // Each colon multiplies what was read so far by 60: "1:02:03" is (1 * 60 + 2) * 60 + 3 = 3723. A
  // fourth field gives 0, a fraction is dropped, and a field without digits counts as 0, so
  // "10:xx" is 600.
  const Case cases[] = {
      {"1:02:03", 3723}, {"2:05", 125},   {"00:59", 59},  {"1:2:3:4", 0}, {":", 0},
      {"95", 95},        {"12.9", 12},    {"", 0},        {"abc", 0},     {"10:xx", 600},
  };
  for (const Case& c : cases) EXPECT_EQ(qu::parse_duration(c.text), c.seconds) << c.text;
}

}  // namespace
