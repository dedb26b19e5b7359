// The main online source's texts: locations, play-list addresses, segment
// addresses with their signed "ep", accelerator addresses and ranges, the
// error words, the stream-type ranking.
#include "PlayCore/ffmpeg/online/vl_location.h"
#include "PlayCore/ffmpeg/online/vl_request_texts.h"
#include "PlayCore/ffmpeg/online/vl_service_errors.h"
#include "PlayCore/ffmpeg/online/vl_stream_types.h"
#include "tests/PlayCore/ffmpeg/online/support/vl_replies.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using velor_test::Scoped_Env;

// The short form has the id directly after the scheme. The page form has it between "id_" and
// ".html", or up to the end when that is absent.
TEST(VlLocation, TakesTheVideoIdAndTheOptionsOfBothForms) {
  struct row {
    const char* location;
    const char* id;
    std::map<std::string, std::string> options;
  };
  const row rows[] = {
      {"vlseg://XMTIz?st=mp4&lang=en", "XMTIz", {{"st", "mp4"}, {"lang", "en"}}},
      {"vlseg://XMTIz", "XMTIz", {}},
      {"http://v.vl.example/v_show/id_XNDU2.html?st=hd2", "XNDU2", {{"st", "hd2"}}},
      {"http://v.vl.example/v_show/id_XNDU2", "XNDU2", {}},
      // Items without "=", empty items, "=" inside a value, a later item wins.
      {"vlseg://a1?getp&&pwd=x=y&st=flv&st=hd3", "a1", {{"getp", ""}, {"pwd", "x=y"}, {"st", "hd3"}}},
      {"vlseg://", "", {}},
      {"vlseg://?st=mp4", "", {{"st", "mp4"}}},
  };
  // The option maps are compared whole, so an item too many fails a row just as a missing one
  // does. An empty id is a normal outcome of parsing, left to the caller to judge.
  for (const row& r : rows) {
    const zorvi::vl_location got = zorvi::parse_vl_location(r.location);
    EXPECT_EQ(got.video_id, r.id) << r.location;
    EXPECT_EQ(got.options, r.options) << r.location;
  }
}

class VlPlaylistUrl : public ::testing::Test {
 protected:
  // The value carries a port, which shows that the text is put into the address unchanged as host
  // and port together.
  Scoped_Env host{"VELOR_VL_PLAYLIST_HOST", "play.test:8080"};
};

// The addresses are compared as whole strings, so the order of the parameters is part of what is
// checked. In the first one aid, pwd and vltk are missing altogether rather than sent empty.
TEST_F(VlPlaylistUrl, CurrentInterfaceCarriesTheOptionalPiecesOnlyWhenSet) {
  zorvi::vl_playlist_query q;
  q.evid = "XMTIz";
  q.ran = 0;
  q.machine_id = "0a1b2c3d4e5f";
  EXPECT_EQ(zorvi::vl_current_playlist_url(q),
            "http://play.test:8080/play/get.json?vid=XMTIz&streamcoding=h264&ct=11&ran=0&uniqueid=0a1b2c3d4e5f");

  // From here each optional field is set. The other version's id takes the place of the video's
  // own id in "vid", the password "abc" is sent as its MD5 in upper-case hex, and client_pt turns
  // ct from 11 into 63.
  q.lang_vid = "XOTHER";
  q.fid = "77";
  q.password = "abc";
  q.stream_coding = "h265";
  q.ticket = "tk";
  q.client_pt = true;
  // The largest 64-bit value: printed as a signed number it would come out as -1.
  q.ran = 18446744073709551615u;
  EXPECT_EQ(zorvi::vl_current_playlist_url(q),
            "http://play.test:8080/play/get.json?vid=XOTHER&aid=77&pwd=900150983CD24FB0D6963F7D28E17F72"
            "&streamcoding=h265&ct=63&vltk=tk&ran=18446744073709551615&uniqueid=0a1b2c3d4e5f");
}

// Unlike the current interface, this one sends "password=" and "vltk=" even when they are empty.
// client_pt is set here and still leaves ctype at 11.
TEST_F(VlPlaylistUrl, OlderInterfaceSendsThePasswordPlainAndAlwaysType11) {
  zorvi::vl_playlist_query q;
  q.evid = "XMTIz";
  q.client_pt = true;
  q.ran = 1;
  EXPECT_EQ(zorvi::vl_older_playlist_url(q),
            "http://play.test:8080/player/getPlayList/VideoIDS/XMTIz/timezone/+08/version/5/source/video"
            "?n=3&password=&streamcoding=h264&Pf=1&Sc=1&ctype=11&ev=1&vltk=&ran=1");
  // The other version's id is added after a comma and does not replace the first one. The folder
  // id goes into the path, before the "?", not into the query.
  q.lang_vid = "XEN";
  q.fid = "9";
  q.password = "secret";
  EXPECT_EQ(zorvi::vl_older_playlist_url(q),
            "http://play.test:8080/player/getPlayList/VideoIDS/XMTIz,XEN/timezone/+08/version/5/source/video"
            "/Type/Folder/Fid/9?n=3&password=secret&streamcoding=h264&Pf=1&Sc=1&ctype=11&ev=1&vltk=&ran=1");
}

// The counter is shared by the process, so the test takes whatever value it finds first and checks
// the step from there.
TEST(VlRequestTexts, RanCountsUpPerRequest) {
  const uint64_t first = zorvi::next_playlist_ran();
  EXPECT_EQ(zorvi::next_playlist_ran(), first + 1);
}

// Segment 10 shows the two ways a number is written: decimal after the sid, "4711_10", and hex in
// the file id, "030002010A".
TEST(VlSegmentAddress, NumbersTheFileIdAndSignsTheSegment) {
  Scoped_Env host("VELOR_VL_FLASHPATH_HOST", "fp.test");
  zorvi::vl_address_parts parts;
  parts.sid = "4711";
  parts.token = "tok9";
  parts.ip = "10.1.2.3";
  parts.ctype = "11";
  parts.ev = "1";
  parts.stream_type = "mp4";
  std::string fid, address;
  ASSERT_EQ(zorvi::vl_segment_address(parts, 10, "0300020100ABCDEF", "k10", 7, fid, address), 0);
  EXPECT_EQ(fid, "030002010AABCDEF");
  const std::string expected_head =
      "http://fp.test/player/getFlvPath/sid/4711_10/st/mp4/fileid/030002010AABCDEF?K=k10&hd=1&ts=7&ypp=0"
      "&ctype=11&ev=1&token=tok9&oip=10.1.2.3&ep=";
  ASSERT_EQ(address.compare(0, expected_head.size(), expected_head), 0) << address;
  // The signature differs from the plain text by encryption, so it is decrypted again and compared
  // as sid, numbered file id and token joined by "_". The default type 11 picks the key.
  EXPECT_EQ(velor_test::vl_client_plain(address.substr(expected_head.size())), "4711_030002010AABCDEF_tok9");

  // A file id starting with "05" is "m5v"; hd3 is 3; segment 3 prints two digits.
  parts.stream_type = "hd3";
  // client_pt moves the signing to the keys of type 63, which is why the check below has to
  // decrypt with 63. The ctype text in the parts is a separate field and is not touched here.
  parts.client_pt = true;
  ASSERT_EQ(zorvi::vl_segment_address(parts, 3, "0500020100ABCDEF", "k", 1, fid, address), 0);
  EXPECT_NE(address.find("/sid/4711_03/st/m5v/fileid/0500020103ABCDEF?K=k&hd=3&ts=1&"), std::string::npos);
  // The 4 skips "&ep=" itself; the value is the last parameter, so the rest of the address is the
  // signature.
  const std::string ep = address.substr(address.find("&ep=") + 4);
  EXPECT_EQ(velor_test::vl_client_plain(ep, 63), "4711_0500020103ABCDEF_tok9");
}

TEST(VlSegmentAddress, RefusesWhatWouldBreakTheAddress) {
  zorvi::vl_address_parts parts;
  parts.sid = "1";
  parts.token = "2";
  // Both outputs start with a known text, so that the end of the test can show that a refused call
  // writes neither of them, not even the file id it may have worked out first.
  std::string fid = "kept", address = "kept";
  // 256 is 100 in hex and no longer fits the two digits in the file id; 255 is the last number
  // that does.
  EXPECT_EQ(zorvi::vl_segment_address(parts, 256, "0300020100ABCDEF", "k", 1, fid, address), -9);
  // This function reports a file id that is too short as -9, while the play-list reader gives -8
  // for the same text.
  EXPECT_EQ(zorvi::vl_segment_address(parts, 0, "030002010", "k", 1, fid, address), -9);
  // Reply texts with a blank or a control byte would reach the request line.
  EXPECT_EQ(zorvi::vl_segment_address(parts, 0, "0300020100ABCDEF", "k 1", 1, fid, address), -9);
  parts.ip = "1.2.3.4\r\nHost: evil";
  EXPECT_EQ(zorvi::vl_segment_address(parts, 0, "0300020100ABCDEF", "k", 1, fid, address), -9);
  EXPECT_EQ(fid, "kept");
  EXPECT_EQ(address, "kept");
}

// The accelerator takes the original address without its scheme as a path, so the real host
// becomes the first path element. The preload form adds its pieces behind the normal ones and so
// carries "st" twice.
TEST(VlRequestTexts, AcceleratorAddressRangeAndReplyUrls) {
  const std::string address = "http://fp.test/player/getFlvPath/sid/1_00/st/flv/fileid/X?K=k";
  EXPECT_EQ(zorvi::vl_accelerator_url(address, "127.0.0.1:8123", "UA", false),
            "http://127.0.0.1:8123/fp.test/player/getFlvPath/sid/1_00/st/flv/fileid/X?K=k&ua=UA&st=vod&from=p2p");
  EXPECT_EQ(zorvi::vl_accelerator_url(address, "127.0.0.1:8123", "UA", true),
            "http://127.0.0.1:8123/fp.test/player/getFlvPath/sid/1_00/st/flv/fileid/X?K=k&ua=UA&st=vod&from=p2p"
            "&st=preload&preload=7200");

  // An end of -1 means up to the end of the file, written as an open range. Otherwise both ends
  // are inclusive: 0 to 99 is 100 bytes.
  EXPECT_EQ(zorvi::vl_range_value(1048576, -1), "bytes=1048576-");
  EXPECT_EQ(zorvi::vl_range_value(0, 99), "bytes=0-99");
  // Positions above 4294967295 must come through whole, as 32 bits would cut them.
  EXPECT_EQ(zorvi::vl_range_value(5000000000LL, 5000000999LL), "bytes=5000000000-5000000999");

  // Usable means plain http, a host, and no blank or control byte, 0x7F included.
  EXPECT_TRUE(zorvi::is_usable_reply_url("http://cdn.test/a/b.mp4?x=1"));
  for (const char* bad : {"", "http://", "https://cdn.test/a", "ftp://x/y", "http://cdn.test/a b",
                          "http://cdn.test/a\r\nX: y", "http://cdn.test/\x7f"}) {
    EXPECT_FALSE(zorvi::is_usable_reply_url(bad)) << bad;
  }
}

// A word is FF in the top byte, the negated result in the next and the error code in the low 16
// bits. For -202 the result is -6 and the code 4000, which gives FF 06 0FA0.
TEST(VlServiceErrors, WordsFromServiceCodesAndParseResults) {
  struct row {
    int service_code;
    uint32_t word;
  };
  const row rows[] = {
      {-202, 0xFF060FA0u},  // -6, 4000
      {-401, 0xFF2903E8u},  // -41, not in the result table: 1000
      {-100, 0xFF0103E8u},
      {-601, 0xFF3D03E8u},
      {-999, 0xFF6403E8u},  // unknown: -100
      {7, 0xFF6403E8u},
  };
  for (const row& r : rows) {
    EXPECT_EQ(static_cast<uint32_t>(zorvi::vl_service_error_word(r.service_code)), r.word) << r.service_code;
  }
  // Result -5 has a word of its own, with FF in the second byte and code 2001 (07D1). -2 and -9
  // keep their number there and share the code 2002 (07D2).
  EXPECT_EQ(static_cast<uint32_t>(zorvi::vl_parse_failure_word(-5)), 0xFFFF07D1u);
  EXPECT_EQ(static_cast<uint32_t>(zorvi::vl_parse_failure_word(-2)), 0xFF0207D2u);
  EXPECT_EQ(static_cast<uint32_t>(zorvi::vl_parse_failure_word(-9)), 0xFF0907D2u);
  // The older interface's own codes go through the result table alone.
  EXPECT_EQ(static_cast<uint32_t>(zorvi::vl_error_word(-6, zorvi::vl_result_error_code(-6))), 0xFF060FA0u);
}

TEST(VlStreamTypes, NamesRanksAndTheSettledRequest) {
  // Names match exactly, case included: "MP4HD" gives no type. The empty result is what lets
  // callers drop a stream they do not know.
  const std::map<std::string, std::string> names = {
      {"flvhd", "flv"}, {"mp4hd", "mp4"}, {"mp5hd", "mp4"}, {"mp4hd2", "hd2"}, {"mp5hd2", "hd2"},
      {"mp4hd3", "hd3"}, {"mp5hd3", "hd3"}, {"MP4HD", ""}, {"3gphd", ""}, {"", ""}};
  for (const auto& n : names) EXPECT_EQ(zorvi::stream_type_of_quality(n.first), n.second) << n.first;

  struct row {
    const char* a;
    const char* b;
    int rank;
  };
  // 1 means the first type is at least as good as the second, 0 that it is not, 2 that one of them
  // is empty. An unknown name equals itself but ranks 0 against flv in both directions, so 0 does
  // not prove that the second is better.
  const row ranks[] = {{"hd3", "hd2", 1}, {"hd3", "flv", 1}, {"hd2", "mp4", 1}, {"mp4", "flv", 1},
                       {"flv", "mp4", 0}, {"hd2", "hd3", 0}, {"mp4", "mp4", 1}, {"xyz", "xyz", 1},
                       {"xyz", "flv", 0}, {"flv", "xyz", 0}, {"", "flv", 2},    {"hd3", "", 2}};
  for (const row& r : ranks) EXPECT_EQ(zorvi::vl_compare_stream_type(r.a, r.b), r.rank) << r.a << " " << r.b;

  // A request above the best available type comes down to it, and a lower request is kept. When
  // one side is empty the other is taken.
  EXPECT_EQ(zorvi::settle_requested_type("hd3", "mp4"), "mp4");  // more than there is
  EXPECT_EQ(zorvi::settle_requested_type("flv", "hd2"), "flv");
  EXPECT_EQ(zorvi::settle_requested_type("", "hd2"), "hd2");
  EXPECT_EQ(zorvi::settle_requested_type("mp4", ""), "mp4");
}

TEST(VlStreamTypes, NarrowingKeepsTheRequestedTypeOrTheBestBelowIt) {
  using candidates = std::vector<zorvi::vl_stream_candidate>;
  // Writes each candidate as type and index, so the comparisons below check the order as well as
  // the choice.
  auto types = [](const candidates& c) {
    std::string out;
    for (const auto& x : c) out += x.type + ":" + std::to_string(x.index) + " ";
    return out;
  };
  const candidates all = {{"hd2", 0}, {"flv", 1}, {"mp4", 2}, {"mp4", 3}, {"hd3", 4}};
  EXPECT_EQ(types(zorvi::narrow_candidates(all, "mp4", true)), "mp4:2 mp4:3 ");
  // hd2 is absent, so mp4 is taken and not flv. The indexes go in as 3, 2 and come out as 2, 3,
  // which restores the order of the streams in the reply.
  EXPECT_EQ(types(zorvi::narrow_candidates({{"flv", 1}, {"mp4", 3}, {"mp4", 2}}, "hd2", false)), "mp4:2 mp4:3 ");
  // Both candidates lie above mp4. A better type is not used as a substitute, so the list ends up
  // empty.
  EXPECT_EQ(types(zorvi::narrow_candidates({{"hd2", 0}, {"hd3", 1}}, "mp4", false)), "");
}

}  // namespace
