#include "commons/arg_list.h"
#include "commons/getopt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qc = qel::common;

namespace {

// One parse of a text with a small engine-like table; records what came back.
struct Parsed {
  std::vector<std::string> events;  // "v=50", "m=1", "?", ":"...
  int end_index = 0;
  int argc = 0;
  std::vector<std::string> operands;
  std::string messages;
};

int flag_value = 0;

const qc::option table[] = {
    {"volume", qc::required_argument, nullptr, 'v'},
    {"mute", qc::required_argument, nullptr, 'm'},
    {"verbose", qc::no_argument, &flag_value, 7},
    {"vo", qc::optional_argument, nullptr, 'o'},
    {"file", qc::required_argument, nullptr, 'f'},
    {nullptr, 0, nullptr, 0},
};

Parsed parse_long(const char* text, const char* optstring = "hf:") {
  qc::Quoted_Arg_List args(text);
  Parsed parsed;
  parsed.argc = args.argc;
  qc::optind = 1;
  flag_value = 0;
  testing::internal::CaptureStderr();
  for (int guard = 0; guard < 50; ++guard) {
    int index = -1;
    int c = qc::getopt_long(args.argc, args.argv, optstring, table, &index);
    if (c == -1) break;
    std::string event;
    if (c == 0) event = "flag" + std::to_string(flag_value);
    else event = std::string(1, static_cast<char>(c));
    if (c != '?' && c != ':' && qc::optarg) event += "=" + std::string(qc::optarg);
    parsed.events.push_back(event);
  }
  parsed.messages = testing::internal::GetCapturedStderr();
  parsed.end_index = qc::optind;
  for (int i = qc::optind; i < args.argc; ++i) parsed.operands.push_back(args.argv[i]);
  return parsed;
}

using Events = std::vector<std::string>;

TEST(GetoptLong, TableOfOptionLists) {
  struct Case {
    const char* text;
    Events events;
    std::vector<std::string> operands;
  };
  const Case cases[] = {
      // "--opt value" and "--opt=value" give the same optarg.
      {"VelorZorvi --volume 50 --mute 1 movie.mp4", {"v=50", "m=1"}, {"movie.mp4"}},
      {"VelorZorvi --volume=50 --mute=1 movie.mp4", {"v=50", "m=1"}, {"movie.mp4"}},
      // A quoted path with blanks stays one operand, without the quotes.
      {"VelorZorvi --volume 3 \"/home/u/My Videos/a b.mkv\"", {"v=3"}, {"/home/u/My Videos/a b.mkv"}},
      {"VelorZorvi --file \"/tmp/x y.avi\"", {"f=/tmp/x y.avi"}, {}},
      // An abbreviation takes the first record it begins; an exact name wins.
      {"VelorZorvi --vol=7", {"v=7"}, {}},
      {"VelorZorvi --v=7", {"v=7"}, {}},
      {"VelorZorvi --vo=x11 --vo", {"o=x11", "o"}, {}},
      // A flag record stores its value and returns 0; an attached value is dropped.
      {"VelorZorvi --verbose=9 a", {"flag7"}, {"a"}},
      // "--" ends the options and is consumed; a lone dash ends them, kept.
      {"VelorZorvi --mute 1 -- --volume 3", {"m=1"}, {"--volume", "3"}},
      {"VelorZorvi - --volume 3", {}, {"-", "--volume", "3"}},
      // Short options from the optstring.
      {"VelorZorvi -h -fmovie.mp4 -f other.mp4 x", {"h", "f=movie.mp4", "f=other.mp4"}, {"x"}},
      // No permutation: parsing stops at the first operand.
      {"VelorZorvi movie.mp4 --volume 3", {}, {"movie.mp4", "--volume", "3"}},
      // Unknown options.
      {"VelorZorvi --speed -x 2", {"?", "?"}, {"2"}},
      {"VelorZorvi --speed 2 -x", {"?"}, {"2", "-x"}},
      // Missing arguments at the end of the list.
      {"VelorZorvi --volume", {":"}, {}},
      {"VelorZorvi -f", {":"}, {}},
      // An option list that ends inside an open quote: the lone quote stays text.
      {"VelorZorvi --volume 3 \"/tmp/a b.mkv", {"v=3"}, {"\"/tmp/a", "b.mkv"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Parsed parsed = parse_long(c.text);
    EXPECT_EQ(parsed.events, c.events);
    EXPECT_EQ(parsed.operands, c.operands);
    EXPECT_LE(parsed.end_index, parsed.argc + 1);
  }
}

TEST(GetoptLong, MessagesNameTheProgramAndTheOption) {
  Parsed unknown = parse_long("/usr/bin/VelorZorvi --speed=2");
  EXPECT_EQ(unknown.events, Events{"?"});
  EXPECT_EQ(unknown.messages, "VelorZorvi: illegal option -- speed=2\n");

  Parsed missing = parse_long("VelorZorvi --volume");
  EXPECT_EQ(missing.messages, "VelorZorvi: option requires an argument -- volume\n");
  // Past the end the index still moves on; callers loop with '<'.
  EXPECT_EQ(missing.end_index, 3);

  Parsed short_missing = parse_long("VelorZorvi -f");
  EXPECT_EQ(short_missing.messages, "VelorZorvi: option requires an argument -- f\n");

  Parsed quiet = parse_long("VelorZorvi --speed --volume", ":hf:");
  EXPECT_EQ(quiet.events, (Events{"?", ":"}));
  EXPECT_EQ(quiet.messages, "");
}

TEST(GetoptLong, NoArgumentOptionLeavesNoStaleOptarg) {
  Parsed parsed = parse_long("VelorZorvi --volume 5 --verbose");
  ASSERT_EQ(parsed.events.size(), 2u);
  EXPECT_EQ(parsed.events[1], "flag7");
  EXPECT_EQ(qc::optarg, nullptr);
}

TEST(GetoptLong, StoppingMidElementNeverResumesIntoTheNextVector) {
  int index = 0;
  {
    qc::Quoted_Arg_List first("prog -hf x");
    qc::optind = 1;
    EXPECT_EQ(qc::getopt_long(first.argc, first.argv, "hf:", table, &index), 'h');
    // The caller stops here, in the middle of "-hf".
  }
  qc::Quoted_Arg_List second("prog --mute 1");
  qc::optind = 1;
  EXPECT_EQ(qc::getopt_long(second.argc, second.argv, "hf:", table, &index), 'm');
  EXPECT_STREQ(qc::optarg, "1");
  EXPECT_EQ(index, 1);
}

TEST(Getopt, ShortOptionsAndErrors) {
  struct Case {
    const char* text;
    const char* optstring;
    Events events;
    int end_index;
  };
  const Case cases[] = {
      {"prog -ab -c val rest", "abc:", {"a", "b", "c=val"}, 4},
      {"prog -cval", "abc:", {"c=val"}, 2},
      {"prog -- -a", "abc:", {}, 2},
      {"prog - -a", "abc:", {}, 1},
      {"prog -x -a", "abc:", {"?", "a"}, 3},
      {"prog -a -c", "abc:", {"a", "?"}, 3},
      {"prog -a -c", ":abc:", {"a", ":"}, 3},
      {"prog -:", "a:", {"?"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.optstring);
    qc::Quoted_Arg_List args(c.text);
    qc::optind = 1;
    Events events;
    testing::internal::CaptureStderr();
    for (int guard = 0; guard < 20; ++guard) {
      int r = qc::getopt(args.argc, args.argv, c.optstring);
      if (r == -1) break;
      std::string event(1, static_cast<char>(r));
      if (r != '?' && r != ':' && qc::optarg) event += "=" + std::string(qc::optarg);
      events.push_back(event);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(qc::optind, c.end_index);
  }
}

TEST(Getopt, MissingArgumentIsQuestionMarkWithMessage) {
  qc::Quoted_Arg_List args("prog -c");
  qc::optind = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(qc::getopt(args.argc, args.argv, "c:"), '?');
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "prog: option requires an argument -- c\n");
  EXPECT_EQ(qc::optopt, 'c');
}

}  // namespace
