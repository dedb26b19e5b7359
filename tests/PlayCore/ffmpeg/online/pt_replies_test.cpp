// The replies of the sister service and the clip servers read into values:
// the quality choice, the usable segments and their order, the required
// members, and hostile texts (huge or missing numbers, gaps, deep nesting)
// refused without a crash.
#include "PlayCore/ffmpeg/online/pt_replies.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zorvi::parse_pt_segment_list;
using zorvi::pt_segment_list;

// Builds one segment element in the reply's form, where numbers are sent as strings. The member
// named "seconds" carries milliseconds, which is why the parameter is ms.
std::string seg(int no, int64_t size, int64_t ms, const std::string& k = "K", const std::string& xid = "X") {
  return R"({"k":")" + k + R"(","no":")" + std::to_string(no) + R"(","size":")" + std::to_string(size) +
         R"(","seconds":")" + std::to_string(ms) + R"(","xid":")" + xid + R"("})";
}

TEST(PtReplies, StreamTypeNamesBecomeQualityCodesThatCompareAsNumbers) {
  EXPECT_EQ(zorvi::pt_quality_code("flv"), "2");
  EXPECT_EQ(zorvi::pt_quality_code("mp4"), "3");
  EXPECT_EQ(zorvi::pt_quality_code("hd2"), "5");
  EXPECT_EQ(zorvi::pt_quality_code("hd3"), "99");
  // Names match exactly; an unknown one passes through unchanged.
  EXPECT_EQ(zorvi::pt_quality_code("HD2"), "HD2");
  EXPECT_EQ(zorvi::pt_quality_code("hd"), "hd");
  // The result is 1 when the first is greater, 0 when it is not, and 2 when either side is empty
  // and nothing can be compared.
  EXPECT_EQ(zorvi::pt_compare_quality("99", "5"), 1);
  EXPECT_EQ(zorvi::pt_compare_quality("2", "3"), 0);
  EXPECT_EQ(zorvi::pt_compare_quality("", "3"), 2);
  EXPECT_EQ(zorvi::pt_compare_quality("3", ""), 2);
  EXPECT_EQ(zorvi::pt_compare_quality("abc", "0"), 1);
}

// Each quality's segment has its own key, which proves that the segments come from the list that
// was chosen.
TEST(PtReplies, TheNearestQualityWinsAndALaterOneWinsATie) {
  const std::string list = "{\"2\":[" + seg(0, 10, 5000, "a") + "],\"3\":[" + seg(0, 10, 5000, "b") + "],\"5\":[" +
                           seg(0, 10, 5000, "c") + "]}";
  // 4 is one step from both 3 and 5, and the later 5 wins. 99 and 0 lie outside the list and get
  // the closest end.
  struct {
    int wanted;
    int quality;
    std::string key;
  } cases[] = {{4, 5, "c"}, {2, 2, "a"}, {99, 5, "c"}, {0, 2, "a"}};
  for (const auto& c : cases) {
    pt_segment_list out;
    ASSERT_EQ(parse_pt_segment_list(list, c.wanted, out), 0) << c.wanted;
    EXPECT_EQ(out.quality, c.quality) << c.wanted;
    EXPECT_EQ(out.segments.at(0).key, c.key) << c.wanted;
  }
  const std::string low = "{\"2\":[" + seg(0, 10, 5000) + "],\"3\":[" + seg(0, 10, 5000, "b") + "]}";
  pt_segment_list out;
  ASSERT_EQ(parse_pt_segment_list(low, 99, out), 0);
  EXPECT_EQ(out.quality, 3);                            // 96 away: still within reach
  // The best quality here, 3, is 497 away from 500, so the reply is refused instead of answered
  // with a poor match.
  EXPECT_EQ(parse_pt_segment_list(low, 500, out), -1);  // nothing within 100
}

TEST(PtReplies, SegmentsAreReadInNumberOrderAndUnusableOnesSkipped) {
  // Out of order; a 999 ms element and one without "k" at the end are skipped.
  const std::string list = "{\"3\":[" + seg(2, 300, 7000, "k2", "x2") + "," + seg(0, 100, 5000, "k0", "x0") + "," +
                           seg(1, 200, 6000, "k1", "x1") + "," + seg(3, 50, 999) + "," +
                           R"({"no":"4","size":"9","seconds":"9000"})" + "]}";
  pt_segment_list out;
  ASSERT_EQ(parse_pt_segment_list(list, 3, out), 0);
  // Five elements go in and three remain. The skipped ones carry the highest numbers, so the rest
  // still runs from 0 without a gap.
  ASSERT_EQ(out.segments.size(), 3u);
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(out.segments[n].no, n);
    EXPECT_EQ(out.segments[n].key, "k" + std::to_string(n));
    EXPECT_EQ(out.segments[n].xid, "x" + std::to_string(n));
    // Size, key and xid all follow from the number, so a sort that mixed up the elements would
    // show.
    EXPECT_EQ(out.segments[n].size, 100 * (n + 1));
    // Milliseconds become seconds: 5000, 6000 and 7000 give 5, 6 and 7.
    EXPECT_EQ(out.segments[n].seconds, 5 + n);
  }
}

TEST(PtReplies, HostileSegmentListsAreRefused) {
  // The brackets balance, so this is valid JSON and only its depth can cause the refusal.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string cases[] = {
      "",
      "not json",
      "{}",
      deep,
      "{\"3\":" + deep + "}",
      "{\"3\":[]}",
      "{\"0\":[" + seg(0, 10, 5000) + "]}",                                      // quality 0 is none
      "{\"3\":[" + seg(2000000000, 10, 5000) + "]}",                             // number out of reach
      "{\"3\":[" + seg(0, 10, 5000) + "," + seg(2, 10, 5000) + "]}",             // a gap
      "{\"3\":[" + seg(1, 10, 5000) + "]}",                                      // no segment 0
      "{\"3\":[" + seg(0, 10, 5000) + "," + seg(0, 10, 5000) + "]}",             // a number twice
      "{\"3\":[" + seg(0, int64_t{10} << 30, 5000) + "]}",                       // 10 GB
      "{\"3\":[" + seg(0, 10, 5000) + "," + seg(1, 10, int64_t{1} << 62) + "]}",  // a segment of 146 million years
  };
  for (const std::string& text : cases) {
    // A fresh list for each case, so that the emptiness check below sees only what this call left.
    pt_segment_list out;
    // Only the start of the text is shown, since some cases are 200000 characters long.
    EXPECT_EQ(parse_pt_segment_list(text, 3, out), -1) << text.substr(0, 80);
    // Several cases begin with a good segment 0, which must not remain in the output after the
    // refusal.
    EXPECT_TRUE(out.segments.empty());
  }
}

TEST(PtReplies, ItemInformationNeedsItsMembersAndASuccessfulErrno) {
  // The members without their braces, so that the same item can be placed in good and bad
  // envelopes.
  const std::string item = R"("title":"片名","ownerId":"7","channelId":"c","totalTime":"61500","definition":"d","hdType":"1,2,5")";
  zorvi::pt_item_info info;
  ASSERT_EQ(zorvi::parse_pt_item_info(R"({"errno":"0","data":[{)" + item + "}]}", info), 0);
  EXPECT_EQ(info.title, "片名");
  // totalTime is in milliseconds: "61500" becomes 61.5 seconds.
  EXPECT_FLOAT_EQ(info.duration, 61.5f);
  // The last entry of the comma-separated "1,2,5".
  EXPECT_EQ(info.hd_last(), "5");
  EXPECT_EQ(info.owner_id, "7");
  // An empty errno passes as success, and title and ownerId may be missing. A totalTime that is no
  // number becomes 0 instead of failing the reply.
  ASSERT_EQ(zorvi::parse_pt_item_info(R"({"errno":"","data":[{"channelId":"c","totalTime":"x","definition":"d","hdType":""}]})", info), 0);
  // info still held owner "7" from the reply before, so this also shows that the default replaces
  // an old value.
  EXPECT_EQ(info.owner_id, "0");
  EXPECT_FLOAT_EQ(info.duration, 0.0f);
  EXPECT_EQ(info.hd_last(), "");

  const std::string refused[] = {
      "{}",
      "[1",
      R"({"errno":"1","data":[{)" + item + "}]})",
      R"({"data":[{)" + item + "}]})",  // no errno
      R"({"errno":"0","data":[]})",
      R"({"errno":"0","data":[{}]})",
      R"({"errno":"0","data":[{"title":"t","totalTime":"1","definition":"d","hdType":"1"}]})",  // no channelId
      R"({"errno":"0","data":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
  };
  // A reply must have an errno that reports success and a first data item with its required
  // members; otherwise the result is -1.
  for (const std::string& text : refused) EXPECT_EQ(zorvi::parse_pt_item_info(text, info), -1) << text.substr(0, 80);
}

// The return codes tell the failures apart, so each kind is checked for its own number.
TEST(PtReplies, RealPathAndClipServerAnswers) {
  std::string out;
  EXPECT_EQ(zorvi::parse_pt_real_path("<f>http://cdn.example/a.mp4</f>", out), 0);
  EXPECT_EQ(out, "http://cdn.example/a.mp4");
  // Well-formed XML without the expected element gives -2, whereas the unclosed text below gives
  // -1.
  EXPECT_EQ(zorvi::parse_pt_real_path("<?xml version=\"1.0\"?><g>x</g>", out), -2);
  EXPECT_EQ(zorvi::parse_pt_real_path("<f>x", out), -1);
  std::string deep;
  // 100000 nested tags must end in an ordinary parse error and not exhaust the stack.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  EXPECT_EQ(zorvi::parse_pt_real_path(deep, out), -1);

  EXPECT_EQ(zorvi::parse_clip_server(R"({"server":"http://clips.example/c.flv"})", out), 0);
  EXPECT_EQ(out, "http://clips.example/c.flv");
  // A missing member gives -2, broken JSON -3, and a member that is present but empty -4.
  EXPECT_EQ(zorvi::parse_clip_server("{}", out), -2);
  EXPECT_EQ(zorvi::parse_clip_server("{", out), -3);
  EXPECT_EQ(zorvi::parse_clip_server(R"({"server":""})", out), -4);
  // Valid but far too deep JSON is reported like broken JSON.
  EXPECT_EQ(zorvi::parse_clip_server(std::string(100000, '[') + std::string(100000, ']'), out), -3);
}

}  // namespace
