// Version order and the choice of the upgrade strategies offered at exit.
#include "services/upgrade_offer.h"

#include <gtest/gtest.h>

namespace {

// Every pair is compared in both directions, so the order must also be antisymmetric.
TEST(UpgradeOffer, VersionsCompareNumberByNumber) {
  struct version_case {
    const char* a;
    const char* b;
    int order;
  };
  // A missing part sorts below any present one, even 0, so "1.0" comes before "1.0.0". Leading
  // zeros do not count, and a part that is not a number sorts above a number. The numbers in the
  // last pair are too large for 64 bits and must still compare by value.
  for (const version_case& c : {version_case{"1.0.10", "1.0.9", 1}, version_case{"1.0.9", "1.0.10", -1},
                                version_case{"2.0", "10.0", -1}, version_case{"1.0.0", "1.0.0", 0},
                                version_case{"1.01", "1.1", 0}, version_case{"1.0", "1.0.0", -1},
                                version_case{"", "0", -1}, version_case{"", "", 0},
                                version_case{"1.0.beta", "1.0.1", 1}, version_case{"1.0.alpha", "1.0.beta", -1},
                                version_case{"1.99999999999999999999", "1.100000000000000000000", -1}}) {
    EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(compare_versions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
  }
}

TEST(UpgradeOffer, AStrategyAppliesInsideItsRangeWithADownloadPage) {
  UpgradeStrategy s;
  s.minver = "1.0.9";
  s.maxver = "1.0.12";
  s.url = "http://example.invalid/setup";
  EXPECT_TRUE(strategy_applies(s, "1.0.10")) << "not below 1.0.9 although it sorts so as text";
  // Both ends of the range are included.
  EXPECT_TRUE(strategy_applies(s, "1.0.9"));
  EXPECT_TRUE(strategy_applies(s, "1.0.12"));
  EXPECT_FALSE(strategy_applies(s, "1.0.8"));
  EXPECT_FALSE(strategy_applies(s, "1.0.13"));
  s.url.clear();
  EXPECT_FALSE(strategy_applies(s, "1.0.10")) << "nothing to offer without a page";
}

TEST(UpgradeOffer, DaysCountFrom1970InUtc) {
  EXPECT_EQ(day_number(0), 0);
  EXPECT_EQ(day_number(86399), 0);
  EXPECT_EQ(day_number(86400), 1);
  // Whole days of 86400 seconds: 20454 * 86400 = 1767225600.
  EXPECT_EQ(day_number(1767225600), 20454);  // 2026-01-01T00:00:00Z
}

}  // namespace
