// The option list a play request becomes, and how the engine's parser reads
// it back.
#include "PlayCore/engine_option_list.h"
#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/core/config_options.h"
#include "commons/arg_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(EngineOptionList, CarriesWindowVolumeMuteAndTheQuotedLocation) {
  EXPECT_EQ(velor::engine_option_list(4194305, 35, true, "/m/a b.mp4"),
            "VelorZorvi.exe --wid 4194305 --edbg 0 --ua dp --volume 35 --mute 1 \"/m/a b.mp4\"");
}

TEST(EngineOptionList, ParsesBackIntoTheConfigurationAndOneLocation) {
  const std::string long_name = "/media/" + std::string(1500, 'x') + " tail.mkv";
  struct row {
    std::string location;
    std::string expected;
  } rows[] = {
      {"/m/a b.mp4", "/m/a b.mp4"},   // a blank stays inside one location
      {"\"/m/q.mp4\"", "/m/q.mp4"},   // one pair of quotes goes
      {long_name, long_name},         // no length limit: the tail survives
  };
  for (const row& r : rows) {
    std::string location;
    ASSERT_TRUE(velor::location_for_option_list(r.location, location)) << r.location;
    const std::string text = velor::engine_option_list(7, 35, true, location);
    qel::common::Quoted_Arg_List args(text.c_str());
    zorvi::config cfg;
    std::vector<std::string> locations;
    ASSERT_EQ(zorvi::parse_engine_options(cfg, args.argc, args.argv, locations), 0);
    ASSERT_EQ(locations.size(), 1u) << text;
    EXPECT_EQ(locations[0], r.expected);
    EXPECT_EQ(cfg.volume, 35);
    EXPECT_EQ(cfg.mute, 1);
    EXPECT_EQ(cfg.edbg, 0);
    EXPECT_EQ(cfg.ua, "dp");
  }
}

TEST(EngineOptionList, QuotesInsideALocationAreRefused) {
  std::string out = "unchanged";
  EXPECT_FALSE(velor::location_for_option_list("/m/say \"hi\".mp4", out));
  EXPECT_EQ(out, "unchanged");
  EXPECT_EQ(velor::strip_quotes("\"a\""), "a");
  EXPECT_EQ(velor::strip_quotes("\"\"a\"\""), "\"a\"");  // exactly one at each end
  EXPECT_EQ(velor::strip_quotes("\""), "");
}

}  // namespace
