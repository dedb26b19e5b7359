#include "common/time_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>

#include "tests/support/scoped_env.h"

namespace {

// Fixes the local time zone for one test.
class TimeTextTest : public ::testing::Test {
 protected:
  void SetUp() override { tzset(); }
  void TearDown() override {
    zone_.reset();
    tzset();
  }
  void use_zone(const char* tz) {
    zone_.reset();  // the previous value goes back before the next is set
    zone_ = std::make_unique<velor_test::Scoped_Env>("TZ", tz);
    tzset();
  }
  std::unique_ptr<velor_test::Scoped_Env> zone_;
};

TEST_F(TimeTextTest, FormatsLocalTimeWithLeadingZeros) {
  use_zone("UTC0");
  EXPECT_EQ(p2p::time_to_string(0), "1970-01-01 00:00:00");
  EXPECT_EQ(p2p::time_to_string(1000000000), "2001-09-09 01:46:40");
  use_zone("CST-8");  // eight hours east of UTC
  EXPECT_EQ(p2p::time_to_string(1000000000), "2001-09-09 09:46:40");
}

TEST_F(TimeTextTest, UnrepresentableTimeGivesEmptyText) {
  use_zone("UTC0");
  EXPECT_EQ(p2p::time_to_string(std::numeric_limits<int64_t>::max()), "");
}

}  // namespace
