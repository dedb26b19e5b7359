/*
 * Checks how named settings are read from file text and how environment variables, named VELOR_
 * plus the setting in capitals, override them at lookup.
 */
#include "commons/maker_config.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_env.h"

namespace {

using qel::utils::maker_number;
using qel::utils::maker_value;

// Comments, outer blanks and carriage returns are dropped, as are unknown names and lines without
// an equals sign. The first equals sign splits the line, and a repeated name keeps its last value.
TEST(MakerConfig, FileTextSetsKnownNamesOnly) {
  const auto values = qel::utils::parse_maker_config(
      "# the maker's hosts\n"
      "  statistics_host =  127.0.0.1:8080  # the fake\n"
      "area_host=a.example\r\n"
      "no_such_name = 1\n"
      "upgrade_host\n"
      "site_url = http://x/?a=b\n"
      "area_host = b.example\n");
  const std::map<std::string, std::string> expected = {
      {"statistics_host", "127.0.0.1:8080"}, {"area_host", "b.example"}, {"site_url", "http://x/?a=b"}};
  EXPECT_EQ(values, expected);
}

TEST(MakerConfig, EnvironmentOverridesAtEachLookup) {
  EXPECT_EQ(maker_value("statistics_host"), "stat.velor.example");
  EXPECT_EQ(maker_value("no_such_name"), "");
  {
    velor_test::Scoped_Env env("VELOR_STATISTICS_HOST", "127.0.0.1:9");
    EXPECT_EQ(maker_value("statistics_host"), "127.0.0.1:9");
  }
  EXPECT_EQ(maker_value("statistics_host"), "stat.velor.example");

  EXPECT_EQ(maker_number("http_receive_timeout_ms"), 30000);
  velor_test::Scoped_Env shorter("VELOR_HTTP_RECEIVE_TIMEOUT_MS", "250");
  EXPECT_EQ(maker_number("http_receive_timeout_ms"), 250);
  // "5s" is not a pure number, so the override is ignored.
  velor_test::Scoped_Env broken("VELOR_HTTP_CONNECT_TIMEOUT_MS", "5s");
  EXPECT_EQ(maker_number("http_connect_timeout_ms"), 60000);
}

}  // namespace
