// The option list a play request becomes, and how the engine's parser reads
// it back: whatever the location holds, it comes back as one location.
#include "PlayCore/engine_option_list.h"
#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/core/config_options.h"
#include "commons/arg_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(EngineOptionList, CarriesWindowVolumeMuteAndTheLocationAfterTheOptions) {
  EXPECT_EQ(velor::engine_option_args(4194305, 35, true, "/m/a b.mp4"),
            (std::vector<std::string>{"VelorZorvi.exe", "--wid", "4194305", "--edbg", "0", "--ua", "dp", "--volume",
                                      "35", "--mute", "1", "--", "/m/a b.mp4"}));
}

TEST(EngineOptionList, ParsesBackIntoTheConfigurationAndOneLocation) {
  const std::string long_name = "/media/" + std::string(1500, 'x') + " tail.mkv";
  struct row {
    std::string location;
    std::string expected;
  } rows[] = {
      {"/m/a b.mp4", "/m/a b.mp4"},                 // a blank stays inside one location
      {long_name, long_name},                       // no length limit: the tail survives
      {"-dash.mp4", "-dash.mp4"},                   // never an option
      {"--volume", "--volume"},
      {"-h", "-h"},
      {"/m/say \"hi\".mp4", "/m/say \"hi\".mp4"},   // quotes are legal in a Linux name
      {"\"begins.mp4", "\"begins.mp4"},
      {"caf\xE9.mp4", "caf\xE9.mp4"},               // bytes that are not UTF-8
  };
  for (const row& r : rows) {
    qel::common::Arg_Vector args(velor::engine_option_args(7, 35, true, r.location));
    zorvi::config cfg;
    std::vector<std::string> locations;
    ASSERT_EQ(zorvi::parse_engine_options(cfg, args.argc, args.argv, locations), 0) << r.location;
    ASSERT_EQ(locations.size(), 1u) << r.location;
    EXPECT_EQ(velor::unquote_location(locations[0]), r.expected);
    EXPECT_EQ(cfg.volume, 35);
    EXPECT_EQ(cfg.mute, 1);
    EXPECT_EQ(cfg.edbg, 0);
    EXPECT_EQ(cfg.ua, "dp");
  }
}

TEST(EngineOptionList, ALocationInQuotesLosesOnePairOnly) {
  EXPECT_EQ(velor::unquote_location("\"/m/q.mp4\""), "/m/q.mp4");
  EXPECT_EQ(velor::unquote_location("\"\"a\"\""), "\"a\"");
  EXPECT_EQ(velor::unquote_location("\"a"), "\"a");
  EXPECT_EQ(velor::unquote_location("a\""), "a\"");
  EXPECT_EQ(velor::unquote_location("\""), "\"");
  EXPECT_EQ(velor::unquote_location("\"\""), "");
}

}  // namespace
