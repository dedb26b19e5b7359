/*
 * Checks which source wins when a service setting is looked up: an environment variable, then the
 * configuration file, then a fallback. The fallback is passed by the caller for plain settings and
 * comes from a built-in table for named values and numbers. Environment variables are replaced for
 * a scope, and a change is seen by the very next lookup.
 */
#include "commons/service_config.h"

#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The file is read once per process, so one test covers it.
TEST(ServiceConfig, EnvironmentOverFileOverFallback) {
  velor_test::Temp_Folder folder;
  const std::string path = folder / "services.conf";
  // The lines cover a comment, an empty line, blanks around key and value, a line without an
  // equals sign, and an empty value. Outer blanks are trimmed, while the one inside "a b" is kept.
  std::ofstream(path) << "# hosts of the fakes\n\n  report_host = 127.0.0.1:8080 \nbroken line\nempty_host=\n"
                         "spaced_key =a b\n";
  // Has to be set before the first lookup, since that is when the file is read.
  velor_test::Scoped_Env file("VELOR_SERVICES_CONF", path);
  // The variable is VELOR_ plus the key in capitals, here for upgrade_host.
  velor_test::Scoped_Env env("VELOR_UPGRADE_HOST", "127.0.0.2");

  EXPECT_EQ(qel::utils::service_setting("report_host", "x.example"), "127.0.0.1:8080");
  EXPECT_EQ(qel::utils::service_setting("spaced_key", "x"), "a b");
  // An empty value in the file counts as set and beats the fallback.
  EXPECT_EQ(qel::utils::service_setting("empty_host", "x"), "");
  EXPECT_EQ(qel::utils::service_setting("upgrade_host", "x.example"), "127.0.0.2");
  EXPECT_EQ(qel::utils::service_setting("missing_host", "x.example"), "x.example");
  {
    velor_test::Scoped_Env over("VELOR_REPORT_HOST", "127.0.0.3");
    EXPECT_EQ(qel::utils::service_setting("report_host", "x.example"), "127.0.0.3");
  }
  // An empty environment variable, by contrast, counts as unset, and the file's value returns.
  velor_test::Scoped_Env blank("VELOR_REPORT_HOST", "");
  EXPECT_EQ(qel::utils::service_setting("report_host", "x.example"), "127.0.0.1:8080");
}

// The maker's values: the table's fallback, overridden like any setting.
TEST(ServiceConfig, TableValuesAndNumbers) {
  EXPECT_EQ(qel::utils::service_value("statistics_host"), "stat.velor.example");
  EXPECT_EQ(qel::utils::service_value("no_such_key"), "");
  {
    velor_test::Scoped_Env env("VELOR_STATISTICS_HOST", "127.0.0.1:9");
    EXPECT_EQ(qel::utils::service_value("statistics_host"), "127.0.0.1:9");
  }
  EXPECT_EQ(qel::utils::service_number("http_receive_timeout_ms"), 30000);
  velor_test::Scoped_Env shorter("VELOR_HTTP_RECEIVE_TIMEOUT_MS", "250");
  EXPECT_EQ(qel::utils::service_number("http_receive_timeout_ms"), 250);
  velor_test::Scoped_Env broken("VELOR_HTTP_CONNECT_TIMEOUT_MS", "5s");
  // "5s" is not a whole number, so the table's 60000 applies and not a 5 taken from its start.
  EXPECT_EQ(qel::utils::service_number("http_connect_timeout_ms"), 60000);
}

}  // namespace
