// The engine record's reset and the option list the player sends.
#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/core/config_options.h"
#include "commons/arg_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// One parse's outcome: `result` is 0 for a plain list, 'h' for a help request and '?' for a list
// with a bad option; `locations` holds the media names in the order given.
struct parsed {
  int result;
  std::vector<std::string> locations;
};

// A program name goes in front because the rows below hold options only, and the parser takes a
// whole argument vector. The record is not reset first, so a second call on the same `c` builds on
// what the first one set.
parsed parse(zorvi::config& c, const std::string& options) {
  qel::common::Quoted_Arg_List args(("VelorZorvi.exe " + options).c_str());
  parsed p;
  p.result = zorvi::parse_engine_options(c, args.argc, args.argv, p.locations);
  return p;
}

}  // namespace

// Three fields are changed, but the reset touches only two of them: a number and the log name go
// back to their defaults, while `ua` stays.
TEST(EngineConfig, ResetRestoresTheDefaultsAndKeepsTheOtherStrings) {
  zorvi::config c;
  c.volume = 5;
  c.runtime_info_name = "/tmp/x.log";
  c.ua = "dp";
  c.reset_defaults();
  EXPECT_EQ(c.volume, 100);
  EXPECT_EQ(c.runtime_info_name, "zorvi_runtime_info");
  EXPECT_EQ(c.ua, "dp");  // the other strings keep their text

  std::vector<std::string> none;
  EXPECT_EQ(c.init(none), 0);
  EXPECT_STREQ(c.get_name(), "config");
  EXPECT_EQ(c.get_state(), qel::common::Module::INITIALIZED);
  EXPECT_EQ(c.fini(), 0);
  EXPECT_EQ(c.start(), 0);  // no state checks
  EXPECT_EQ(c.get_state(), qel::common::Module::STARTED);
}

// Fifty options fill indexes 0 to 49, so the row without a name sits at index 50 and the size is
// 51. A new option moves both the size and the last two indexes.
TEST(EngineConfig, OptionTableHasFiftyRowsAndATerminator) {
  zorvi::config c;
  auto table = zorvi::make_option_table(c);
  ASSERT_EQ(table.size(), 51u);
  EXPECT_STREQ(table.front().name, "help");
  EXPECT_STREQ(table[49].name, "ignoreaudio");
  EXPECT_EQ(table[50].name, nullptr);
}

// The quoted path contains spaces and must still arrive as one location, without its quotes.
TEST(EngineConfig, ThePlayersOptionListFillsTheRecord) {
  zorvi::config c;
  auto p = parse(c, "--wid 48234503 --edbg 0 --ua dp --volume 35 --mute 1 \"/home/u/My Videos/a b.mkv\"");
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(c.edbg, 0);
  EXPECT_EQ(c.ua, "dp");
  EXPECT_EQ(c.volume, 35);
  EXPECT_EQ(c.mute, 1);
  EXPECT_EQ(p.locations, std::vector<std::string>{"/home/u/My Videos/a b.mkv"});
}

// Each row is an option list and a check that gets the filled record and the parse outcome. The
// checks take `auto&`, so a row names only the argument it uses.
TEST(EngineConfig, OddOptionLists) {
  using check = std::function<void(const zorvi::config&, const parsed&)>;
  struct row {
    const char* options;
    check expect;
  };
  // A value that is no number reads as 0 and not as the default: "--volume abc" gives 0 where 100
  // would stand, and "--ss x" gives 0.0 where -1.0 means not given. "--framedrop 0" still ends as
  // 1.
  const row rows[] = {
      {"a.mp4",
       [](auto& c, auto& p) {
         EXPECT_EQ(c.volume, 100);
         EXPECT_EQ(c.mute, 0);
         EXPECT_DOUBLE_EQ(c.ss, -1.0);
         EXPECT_EQ(p.locations, std::vector<std::string>{"a.mp4"});
       }},
      {"--volume abc a.mp4", [](auto& c, auto&) { EXPECT_EQ(c.volume, 0); }},
      {"--ss 12.5", [](auto& c, auto&) { EXPECT_DOUBLE_EQ(c.ss, 12.5); }},
      {"--ss x", [](auto& c, auto&) { EXPECT_DOUBLE_EQ(c.ss, 0.0); }},
      {"--framedrop 0", [](auto& c, auto&) { EXPECT_EQ(c.framedrop, 1); }},
      {"--vo direct3d --win_title t --x 5 a",
       [](auto& c, auto& p) {
         // The output name is accepted but leaves the list empty. That "a" is the only location
         // shows that the three options took their values: otherwise "direct3d", "t" or "5" would
         // turn up here.
         EXPECT_TRUE(c.vo_list.empty());
         EXPECT_EQ(p.result, 0);
         EXPECT_EQ(p.locations, std::vector<std::string>{"a"});
       }},
      {"--an --vn --sn --nodisp --fs --idle --console_win --accpreload --crash",
       [](auto& c, auto& p) {
         // Eight switches at 1 add up to 8. The line also passes --crash, which this sum does not
         // cover.
         EXPECT_EQ(c.an + c.vn + c.sn + c.nodisp + c.fs + c.idle + c.console_win + c.accpreload, 8);
         EXPECT_TRUE(p.locations.empty());
       }},
      {"--preload 2 --skip_head_tail 1 --ignoreaudio 1 --edbg 7",
       [](auto& c, auto&) {
         EXPECT_EQ(c.preload, 2);
         EXPECT_EQ(c.skip_head_tail, 1);
         EXPECT_EQ(c.ignoreaudio, 1);
         EXPECT_EQ(c.edbg, 7);
       }},
      {"-f one.mp4 --file=two.mp4 three.mp4",
       [](auto&, auto& p) {
         // Locations named by -f, by --file= and by a bare argument share one list, in
         // command-line order.
         EXPECT_EQ(p.locations, (std::vector<std::string>{"one.mp4", "two.mp4", "three.mp4"}));
       }},
      {"-h --volume 5 a.mp4",
       [](auto& c, auto& p) {
         EXPECT_EQ(p.result, 'h');
         EXPECT_EQ(c.volume, 100);  // parsing stopped at the help request
         EXPECT_TRUE(p.locations.empty());
       }},
      {"--help", [](auto&, auto& p) { EXPECT_EQ(p.result, 'h'); }},
      {"--volume 9 -- -dash.mp4 --mute",
       [](auto& c, auto& p) {
         // After "--" nothing is read as an option, so "--mute" becomes a location and `mute`
         // keeps its 0.
         EXPECT_EQ(p.result, 0);
         EXPECT_EQ(c.volume, 9);
         EXPECT_EQ(c.mute, 0);
         EXPECT_EQ(p.locations, (std::vector<std::string>{"-dash.mp4", "--mute"}));
       }},
      {"--bogus --volume 7 a.mp4",
       [](auto& c, auto& p) {
         EXPECT_EQ(p.result, '?');  // reported, and parsing goes on
         EXPECT_EQ(c.volume, 7);
         EXPECT_EQ(p.locations, std::vector<std::string>{"a.mp4"});
       }},
      {"--mute 1 --volume",
       [](auto& c, auto& p) {
         // The last option lacks its value: the list is reported as bad, yet the `mute` set before
         // it holds and `volume` keeps its default.
         EXPECT_EQ(p.result, '?');
         EXPECT_EQ(c.mute, 1);
         EXPECT_EQ(c.volume, 100);
         EXPECT_TRUE(p.locations.empty());
       }},
  };
  // A new record for each row keeps one row's settings out of the next; the trace puts the option
  // list into a failure's message.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.options);
    zorvi::config c;
    auto p = parse(c, r.options);
    r.expect(c, p);
  }
}

// The second list names neither volume nor position, so 20 and 3.0 from the first must survive it.
TEST(EngineConfig, AnotherListChangesOnlyWhatItSets) {
  zorvi::config c;
  parse(c, "--volume 20 --ss 3 a.mp4");
  parse(c, "--mute 1 b.mp4");
  EXPECT_EQ(c.volume, 20);
  EXPECT_DOUBLE_EQ(c.ss, 3.0);
  EXPECT_EQ(c.mute, 1);
}

TEST(EngineConfig, ParseSizeAndOutputLists) {
  // -7 is a marker that no good size yields: finding it again after a failed parse shows that the
  // output was not written.
  int w = -7, h = -7;
  EXPECT_EQ(zorvi::config::parse_size("640x480", &w, &h), 0);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  for (const char* bad : {"640", "640x480x2", ""}) {
    w = h = -7;
    EXPECT_EQ(zorvi::config::parse_size(bad, &w, &h), -1) << bad;
    EXPECT_EQ(w, -7);
  }

  zorvi::config c;
  // The lists start filled so that clearing shows. An empty name fails and leaves the two entries;
  // "direct3d" succeeds and empties the video list, but not the audio one. An unknown kind such as
  // "video" also returns 0.
  c.vo_list = {1, 2};
  c.ao_list = {3};
  EXPECT_EQ(c.set_output_list("vo", ""), -1);
  EXPECT_EQ(c.vo_list.size(), 2u);
  EXPECT_EQ(c.set_output_list("vo", "direct3d"), 0);
  EXPECT_TRUE(c.vo_list.empty());
  EXPECT_EQ(c.ao_list.size(), 1u);
  EXPECT_EQ(c.set_output_list("video", "x"), 0);
  EXPECT_EQ(c.set_output_list("ao", "dsound"), 0);
  EXPECT_TRUE(c.ao_list.empty());
}
