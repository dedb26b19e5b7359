/*
 * Tests the reading of the upgrade document, a JSON text with a "strategies" array, into a list of
 * strategies. Well-formed input must keep its order and get defaults for absent or null fields;
 * wrong types cost one field or one element, and a broken document gives an empty list.
 */
#include "services/upgrade_strategy.h"

#include <gtest/gtest.h>

#include "commons/base64.h"

namespace {

std::string b64(const std::string& text) {
  return qel::utils::base64_encode(reinterpret_cast<const unsigned char*>(text.data()), unsigned(text.size()));
}

TEST(UpgradeStrategies, ReadsEveryElementInOrder) {
  const std::string doc = R"({
    // comments are allowed
    "strategies": [
      {"minver": "0.9.0.1000", "maxver": "0.9.0.1069", "level": 2, "url": "http://dl.example/new",
       "filemd5": "abc", "description": ")" + b64("升级到 @@@###&&& 吧，@@@###&&&!") + R"("},
      {},
      {"url": null, "minver": null, "level": null}
    ]})";
  // The description is stored as base64, and every "@@@###&&&" in the decoded text is replaced by
  // the version passed here.
  const auto list = ParseUpgradeStrategies(doc, "0.9.0.1070");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].minver, "0.9.0.1000");
  EXPECT_EQ(list[0].maxver, "0.9.0.1069");
  EXPECT_EQ(list[0].level, 2);
  EXPECT_EQ(list[0].url, "http://dl.example/new");
  EXPECT_EQ(list[0].filemd5, "abc");
  EXPECT_EQ(list[0].description, "升级到 0.9.0.1070 吧，0.9.0.1070!");
  for (int i : {1, 2}) {
    EXPECT_EQ(list[i].url, "");
    EXPECT_EQ(list[i].minver, "");
    EXPECT_EQ(list[i].level, 0);
    EXPECT_EQ(list[i].description, "");
  }
}

TEST(UpgradeStrategies, WrongTypesAreSkippedNotFatal) {
  const auto list = ParseUpgradeStrategies(R"({"strategies": [
      "not an object", 7, [1],
      {"minver": 5, "maxver": {"a": 1}, "url": ["x"], "level": "high", "filemd5": true,
       "description": 12}]})",
                                           "v");
  // Elements that are not objects are dropped. In the remaining one plain values turn into text, 5
  // into "5" and true into "true", while arrays and objects give "" and the level "high" gives 0.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].minver, "5");
  EXPECT_EQ(list[0].maxver, "");
  EXPECT_EQ(list[0].url, "");
  EXPECT_EQ(list[0].level, 0);
  EXPECT_EQ(list[0].filemd5, "true");

  // The last document breaks off inside its first strategy; no partial element may come out of it.
  for (const char* doc : {"", "not json", R"([{"url": "x"}])", R"({"strategies": {"url": "x"}})",
                          R"({"strategies": []})", R"({"other": []})",
                          R"({"strategies": [{"url": "http://cut.example/)"}) {
    EXPECT_TRUE(ParseUpgradeStrategies(doc, "v").empty()) << doc;
  }
}

}  // namespace
