// The play-list readers of both interfaces: segment records and their
// addresses, the stream and language choice, the service's refusals and the
// limits on what a reply may make the source hold.
#include "PlayCore/ffmpeg/online/vl_playlist_readers.h"
#include "tests/PlayCore/ffmpeg/online/support/vl_replies.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using velor_test::vl_current_reply;
using velor_test::vl_seg;
using velor_test::vl_stream;

// Baseline input for the readers: a fixed video id and the asked stream type. The language and the
// kept "dvd" text stay at their defaults, so a test that needs them sets them on the returned
// copy.
zorvi::vl_playlist_input input(const std::string& requested_type = "mp4") {
  zorvi::vl_playlist_input in;
  in.evid = "XMTIz";
  in.requested_type = requested_type;
  return in;
}

// The file id stays at the default of vl_stream, "0300020100ABCDEF0123456789", which is why the
// expected ids in the tests begin with "03000201". The transfer mode stays empty and so is left
// out of the reply.
vl_stream stream(const char* name, std::vector<vl_seg> segs, const char* audio_lang = "default") {
  vl_stream s;
  s.name = name;
  s.audio_lang = audio_lang;
  s.segs = std::move(segs);
  return s;
}

class VlCurrentPlaylist : public ::testing::Test {
 protected:
  // As a fixture member the variable is set before each test body and restored after it. The
  // expected segment addresses start with this host, so the reader has to run while it is in
  // force.
  velor_test::Scoped_Env host{"VELOR_VL_FLASHPATH_HOST", "fp.test"};
};

// The flvhd stream comes first in the reply, so a reader that took the first stream instead of the
// asked type would report 500 bytes. The expected total is that of mp4hd alone: 1000 + 2000 + 300
// = 3300.
TEST_F(VlCurrentPlaylist, ReadsTheRequestedStreamIntoSignedSegmentRecords) {
  vl_current_reply reply;
  reply.seconds = 12.5;
  reply.dvd = R"({"head":"3","tail":"","audiolang":[{"vid":"XMTIz","lang":"guoyu","langcode":"default"}]})";
  reply.streams = {stream("flvhd", {{9000, 500, "kf"}}),
                   stream("mp4hd", {{4999, 1000, "ka"}, {6499, 2000, "kb"}, {1500, 300, "kc"}})};

  const zorvi::vl_playlist got = zorvi::read_current_playlist(reply.text(), input("mp4"));
  ASSERT_EQ(got.result, 0);
  EXPECT_FALSE(got.ends_play());
  EXPECT_EQ(got.requested_type, "mp4");
  EXPECT_EQ(got.quality, "mp4hd");
  EXPECT_EQ(got.langcode, "default");
  const zorvi::vlpt_video_info_ext& info = got.info;
  EXPECT_EQ(info.sid, "4711");
  EXPECT_EQ(info.token, "tok9");
  EXPECT_EQ(info.ctype, "11");
  // The skip marks arrive as text inside "dvd": "3" is read as the number 3, while the empty tail
  // becomes -1, which keeps "not given" apart from a mark at 0.
  EXPECT_EQ(info.head, 3);
  EXPECT_EQ(info.tail, -1);
  EXPECT_FLOAT_EQ(info.duration, 12.5f);
  EXPECT_EQ(info.total_size, 3300);
  ASSERT_EQ(info.segments.size(), 3u);
  // (ms + 500) / 1000: 4999 -> 5, 6499 -> 6, 1500 -> 2; starts summed, offsets running.
  const int64_t durations[] = {5, 6, 2};
  const double starts[] = {0, 5, 11};
  const int64_t offsets[] = {0, 1000, 3000};
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(info.segments[n].duration, durations[n]) << n;
    EXPECT_DOUBLE_EQ(info.segments[n].start, starts[n]) << n;
    EXPECT_EQ(info.segments[n].offset, offsets[n]) << n;
  }
  // The segment number replaces characters 9 and 10 of the file id as two hex digits: "03000201" +
  // "02" + the unchanged rest for segment 2.
  EXPECT_EQ(info.segments[2].fid, "0300020102ABCDEF0123456789");
  // rfind with position 0 matches at the start or not at all, so this is a prefix test. It stops
  // at "ep=" because the encrypted value after it is checked in the tests of the segment address.
  EXPECT_EQ(info.segments[2].url.rfind("http://fp.test/player/getFlvPath/sid/4711_02/st/mp4/fileid/"
                                       "0300020102ABCDEF0123456789?K=kc&hd=1&ts=2&ypp=0&ctype=11&ev=1"
                                       "&token=tok9&oip=10.1.2.3&ep=",
                                       0),
            0u)
      << info.segments[2].url;
  EXPECT_EQ(info.size_known, 1);
  EXPECT_NE(got.reply_json.find("\"stream_type\":\"mp4hd\""), std::string::npos);
}

// With hd3 asked and flv and mp4 on offer, mp4 is the best type below the request. The reader also
// hands back the settled type as requested_type, so a caller sees what it really got and not what
// it asked for.
TEST_F(VlCurrentPlaylist, TakesTheBestTypeBelowAnAbsentRequest) {
  vl_current_reply reply;
  reply.streams = {stream("flvhd", {{2000, 10, "a"}}), stream("mp4hd", {{2000, 20, "b"}})};
  const zorvi::vl_playlist hd3 = zorvi::read_current_playlist(reply.text(), input("hd3"));
  ASSERT_EQ(hd3.result, 0);
  EXPECT_EQ(hd3.requested_type, "mp4");
  EXPECT_EQ(hd3.info.stream_type, "mp4");
  EXPECT_EQ(hd3.info.total_size, 20);

  // No request at all: the best there is.
  EXPECT_EQ(zorvi::read_current_playlist(reply.text(), input("")).info.stream_type, "mp4");
}

// The choice takes two steps: the "audiolang" entry with lang "en" yields the langcode "english",
// and that code is then matched against the audio_lang of the streams. Both streams are mp4hd, so
// their sizes, 10 and 30, tell which one was taken.
TEST_F(VlCurrentPlaylist, PicksTheRequestedLanguagesStreams) {
  vl_current_reply reply;
  reply.dvd = R"({"audiolang":[{"vid":"XMTIz","lang":"guoyu","langcode":"default"},)"
              R"({"vid":"XEN","lang":"en","langcode":"english"}]})";
  reply.streams = {stream("mp4hd", {{2000, 10, "zh"}}, "default"), stream("mp4hd", {{2000, 30, "en"}}, "english")};
  zorvi::vl_playlist_input in = input("mp4");
  in.lang = "en";
  const zorvi::vl_playlist got = zorvi::read_current_playlist(reply.text(), in);
  ASSERT_EQ(got.result, 0);
  EXPECT_EQ(got.langcode, "english");
  ASSERT_EQ(got.info.segments.size(), 1u);
  EXPECT_EQ(got.info.segments[0].size, 30);

  // A second reply without "dvd" uses the one kept from the first.
  vl_current_reply second = reply;
  second.dvd.clear();
  // The kept text is the bare JSON object of "dvd", the same form vl_current_reply puts into a
  // reply. Without it the second reply offers nothing that maps "en" to "english".
  in.dvd_text = reply.dvd;
  EXPECT_EQ(zorvi::read_current_playlist(second.text(), in).langcode, "english");
}

// Streams of one type are joined in reply order. The offset of the third segment goes on from the
// first stream, 10 + 5 = 15, and the total covers both, 15 + 30 = 45.
TEST_F(VlCurrentPlaylist, WithoutALanguageTheStreamsOfTheTypeRunOnInOneByteSpace) {
  vl_current_reply reply;
  reply.streams = {stream("mp4hd", {{2000, 10, "zh"}, {2000, 5, "zh2"}}, "default"),
                   stream("mp4hd", {{2000, 30, "en"}}, "english")};
  const zorvi::vl_playlist got = zorvi::read_current_playlist(reply.text(), input("mp4"));
  ASSERT_EQ(got.result, 0);
  ASSERT_EQ(got.info.segments.size(), 3u);
  EXPECT_EQ(got.info.segments[2].offset, 15);
  EXPECT_EQ(got.info.total_size, 45);
}

TEST_F(VlCurrentPlaylist, RefusalsAndBrokenReplies) {
  // Two kinds of failure are kept apart. A reply that cannot be used gives a negative result and
  // no error word; a refusal that was read properly gives result 0 and a word that ends the play.
  struct row {
    const char* what;
    std::string text;
    int result;
    uint32_t word;  // 0: the play goes on
  };
  vl_current_reply good;
  good.streams = {stream("mp4hd", {{2000, 10, "a"}})};
  vl_current_reply rtmp = good;
  rtmp.streams[0].transfer_mode = "rtmp";
  vl_current_reply no_key = good;
  no_key.streams[0].segs[0].key = "";
  // Nine characters are one too few: the two digits of the segment number take places 9 and 10, so
  // there is no room to write them.
  vl_current_reply short_id = good;
  short_id.streams[0].file_id = "030002010";
  vl_current_reply huge_segment = good;
  // The braces make the shifted value 64 bits wide; a plain int could not hold 2 << 40, which is
  // 2199023255552 bytes.
  huge_segment.streams[0].segs[0].size = int64_t{2} << 40;
  vl_current_reply unsigned_reply = good;
  unsigned_reply.signed_text = false;
  vl_current_reply unknown_types = good;
  // This quality name maps to no stream type, so the stream is dropped and the reply ends with -5,
  // the same result as a reply with no streams.
  unknown_types.streams[0].name = "3gphd";
  const row rows[] = {
      {"no JSON", "<html>", -2, 0},
      {"no data", R"({"e":1})", -2, 0},
      {"no streams", R"({"data":{}})", -5, 0},
      {"only types we cannot play", unknown_types.text(), -5, 0},
      {"service error", R"({"data":{"error":{"code":"-202","note":"pwd"}}})", 0, 0xFF060FA0u},
      {"E401", R"({"data":{"error":{"code":"-401","note":"area"}}})", 0, 0xFF2903E8u},
      {"security without text", R"({"data":{"security":{"ip":"1"},"stream":[]}})", -6, 0},
      {"undecodable security", R"({"data":{"security":{"ep":"%%%"},"stream":[]}})", -6, 0},
      {"rtmp stream", rtmp.text(), 0, 0xFFFF4E25u},
      {"segment without key", no_key.text(), -9, 0},
      {"short stream file id", short_id.text(), -8, 0},
      {"segment of 2 TiB", huge_segment.text(), -9, 0},
  };
  for (const row& r : rows) {
    const zorvi::vl_playlist got = zorvi::read_current_playlist(r.text, input());
    EXPECT_EQ(got.result, r.result) << r.what;
    EXPECT_EQ(static_cast<uint32_t>(got.error_word), r.word) << r.what;
    // A failed or refused reply must not leave segments behind, even where a stream in it was well
    // formed, as in the rtmp row.
    if (got.result != 0 || r.word) {
      EXPECT_TRUE(got.info.segments.empty()) << r.what;
    }
  }
  // Index 5 is the "E401" row, counted from 0. A row added above it shifts the index and must be
  // followed here.
  const zorvi::vl_playlist e401 = zorvi::read_current_playlist(rows[5].text, input());
  EXPECT_EQ(e401.exit_text, "getplaylist return errorcode");
  EXPECT_EQ(e401.exit_value, 1);
  ASSERT_EQ(e401.status_lines.size(), 1u);
  EXPECT_EQ(e401.status_lines[0], "ID_PLAY_LIST_E401: code -401 note area\n");

  // Without "security" the addresses are built with empty pieces.
  const zorvi::vl_playlist plain = zorvi::read_current_playlist(unsigned_reply.text(), input());
  ASSERT_EQ(plain.result, 0);
  ASSERT_EQ(plain.info.segments.size(), 1u);
  EXPECT_NE(plain.info.segments[0].url.find("/sid/_00/"), std::string::npos);
}

TEST_F(VlCurrentPlaylist, SegmentNumbersBeyondTwoHexDigitsAreRefused) {
  vl_current_reply reply;
  // 256 segments are numbered 0 to 255, so the last one is FF and still fits the two hex digits of
  // the file id.
  reply.streams = {stream("mp4hd", std::vector<vl_seg>(256, vl_seg{1000, 1, "k"}))};
  EXPECT_EQ(zorvi::read_current_playlist(reply.text(), input()).result, 0);
  reply.streams[0].segs.resize(257);
  EXPECT_EQ(zorvi::read_current_playlist(reply.text(), input()).result, -9);
}

// An older-interface reply; every value is text.
std::string older_reply(const std::string& extra, const std::string& segs_mp4, int seed = 4711) {
  // The signed text "88_tk" is split by the reader into sid 88 and the token tk. "streamtypes"
  // names flv as well, but a file id and segments are given for mp4 alone. The extra text lands
  // after "segs" in the same object, so it has to begin with a comma.
  return R"({"data":[{"ip":"10.9.8.7","ep":")" + velor_test::vl_service_signed("88_tk") +
         R"(","videoid":"123","vidEncoded":"XMTIz","streamtypes":["flv","mp4"],"seconds":"30.0",)"
         R"("streamsizes":{"flv":"10","mp4":"600"},"seed":")" + std::to_string(seed) +
         R"(","streamfileids":{"mp4":")" + velor_test::vl_scrambled("0300020100ABCDEF", seed) + R"("},)"
         R"("segs":{"mp4":)" + segs_mp4 + "}" + extra + "}]}";
}

// The two segments arrive as number 1 and then number 0, which separates what follows "no" from
// what follows the place in the reply.
TEST_F(VlCurrentPlaylist, OlderInterfaceUnscramblesTheFileIdAndKeepsReplyOrder) {
  const std::string segs = R"([{"no":"1","seconds":"20","size":"400","k":"k1"},{"no":"0","seconds":"10","size":"200","k":"k0"}])";
  const zorvi::vl_playlist got = zorvi::read_older_playlist(older_reply("", segs), input("mp4"));
  ASSERT_EQ(got.result, 0);
  EXPECT_EQ(got.info.sid, "88");
  EXPECT_EQ(got.info.ip, "10.9.8.7");
  EXPECT_EQ(got.info.total_size, 600);
  ASSERT_EQ(got.info.segments.size(), 2u);
  // The file id and the "_01" in the address come from "no", not from the place in the list: the
  // first record is segment 1.
  EXPECT_EQ(got.info.segments[0].fid, "0300020101ABCDEF");
  EXPECT_NE(got.info.segments[0].url.find("/sid/88_01/st/mp4/fileid/0300020101ABCDEF?K=k1&hd=1&ts=20&"),
            std::string::npos);
  // Offsets and starts run in reply order. The second record, numbered 0, begins after the 400
  // bytes and 20 seconds of the first.
  EXPECT_EQ(got.info.segments[1].offset, 400);
  EXPECT_DOUBLE_EQ(got.info.segments[1].start, 20.0);

  // hd2 asked, mp4 the best there is: settled to mp4.
  EXPECT_EQ(zorvi::read_older_playlist(older_reply("", segs), input("hd2")).info.segments.size(), 2u);
  // flv asked and listed, but its file id is missing.
  EXPECT_EQ(zorvi::read_older_playlist(older_reply("", segs), input("flv")).result, -8);
  // The older interface's -6 ends in the same error word as -202 of the current one, so callers
  // handle both alike.
  EXPECT_EQ(zorvi::read_older_playlist(older_reply(R"(,"error_code":"-6")", segs), input()).error_word,
            static_cast<int>(0xFF060FA0u));
  EXPECT_EQ(zorvi::read_older_playlist(older_reply(R"(,"drm":"1")", segs), input()).error_word,
            static_cast<int>(0xFFFF4E26u));
  EXPECT_EQ(zorvi::read_older_playlist(R"({"data":[]})", input()).result, -5);
  // "no" is text from the reply and goes into the file id as two hex digits, so a value below 0 is
  // refused with -9.
  const std::string negative = R"([{"no":"-1","seconds":"20","size":"400","k":"k1"}])";
  EXPECT_EQ(zorvi::read_older_playlist(older_reply("", negative), input()).result, -9);
}

// The first two entries name the video itself, once by its plain id and once by its encoded one,
// and "XEN 1" holds a blank. All three are passed over although their language matches, which
// leaves "XEN".
TEST(VlSelectVideoId, FindsAnotherVersionOfTheRequestedLanguage) {
  const std::string reply =
      R"({"data":[{"videoid":"123","vidEncoded":"XMTIz","dvd":{"audiolang":[)"
      R"({"vid":"123","lang":"en"},{"vid":"XMTIz","lang":"en"},{"vid":"XEN 1","lang":"en"},{"vid":"XEN","lang":"en"}]}}]})";
  std::string id, dvd;
  // 1 means an id was chosen and written to id together with the "dvd" text; 0 means that id was
  // left as it was.
  EXPECT_EQ(zorvi::select_video_id(reply, id, "en", dvd), 1);
  EXPECT_EQ(id, "XEN");  // never the video itself, never an id that would break the path
  EXPECT_NE(dvd.find("\"audiolang\""), std::string::npos);
  // Already chosen, or no language asked: nothing to do.
  EXPECT_EQ(zorvi::select_video_id(reply, id, "en", dvd), 0);
  std::string none;
  EXPECT_EQ(zorvi::select_video_id(reply, none, "", dvd), 0);
  // No entry offers "fr". The id stays empty, so the caller goes on with the video it asked for.
  EXPECT_EQ(zorvi::select_video_id(reply, none, "fr", dvd), 0);
  EXPECT_TRUE(none.empty());
}

}  // namespace
