/*
 * Checks the error category of the net code: its name, the text for each code, and that a code
 * matches only together with its category.
 */
#include "PlayCore/ffmpeg/net/zorvi_error.h"

#include <gtest/gtest.h>

namespace {

TEST(ZorviError, NamesAndMessages) {
  const auto& category = zorvi::get_zorvi_error_category();
  // Error codes compare their categories by identity, so repeated calls must return the same
  // object.
  EXPECT_EQ(&category, &zorvi::get_zorvi_error_category());
  EXPECT_STREQ(category.name(), "zorvi error");
  const char* messages[] = {"'ok'", "'could_not_resolve'", "'could_not_connect'", "'conn_timeout'",
                            "'conn_idle_timeout'", "'invalid_response'"};
  for (int value = 0; value < 6; ++value) EXPECT_EQ(category.message(value), messages[value]);
  // Values just outside 0 to 5 get a fallback text.
  EXPECT_EQ(category.message(6), "unclassified");
  EXPECT_EQ(category.message(-1), "unclassified");

  const auto timeout = zorvi::make_zorvi_error(zorvi::zorvi_errc::conn_timeout);
  EXPECT_EQ(timeout.value(), 3);
  // Equal numbers in different categories are different errors.
  EXPECT_NE(timeout, boost::system::error_code(3, boost::system::system_category()));
  EXPECT_TRUE(zorvi::is_zorvi_error(timeout, zorvi::zorvi_errc::conn_timeout));
  EXPECT_FALSE(zorvi::is_zorvi_error(boost::system::error_code(3, boost::system::system_category()),
                                     zorvi::zorvi_errc::conn_timeout));
}

}  // namespace
