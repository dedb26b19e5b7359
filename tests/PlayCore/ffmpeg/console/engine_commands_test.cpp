/*
 * Passes token lists straight to the engine command handler and checks the code, the text and what
 * changed in a recording play context. Most tests use a fresh context from the fixture and read
 * its user settings, pending seek or pause state after the command. Usage errors return 0 and are
 * told apart only by their text, while negative codes stand for no tokens, an unknown command, no
 * context or a lone prefix. The last two tests cover the way to the current context through the
 * global one and the parsing of numbers.
 */
#include "PlayCore/ffmpeg/console/engine_commands.h"

#include "PlayCore/ffmpeg/console/command_numbers.h"
#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/core/log_manager.h"
#include "PlayCore/ffmpeg/zorvi_gctx.h"
#include "platform/window/message_sink.h"
#include "tests/PlayCore/ffmpeg/support/recording_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <sstream>

namespace {

struct reply {
  int code;
  std::string text;
};

class EngineCommands : public ::testing::Test {
 protected:
  // Takes the tokens by value because the handler wants a vector it may change; the caller's list
  // stays as it was.
  reply run(std::vector<std::string> tokens) {
    std::ostringstream out;
    const int code = zorvi::handle_engine_command(ctx, tokens, out);
    return {code, out.str()};
  }
  // Returns the target in microseconds, or -1 when no seek is waiting. The lock is held so that
  // the flag and the target are read together.
  int64_t pending_seek() {
    qel::utils::Scoped_Lock guard(ctx->lock);
    return ctx->pending_seek.seek_req ? ctx->pending_seek.seek_target : -1;
  }

  std::shared_ptr<test_media::recording_context> ctx = std::make_shared<test_media::recording_context>();
};

// An empty list and an unknown name both return -1, but only the unknown name writes a text.
TEST_F(EngineCommands, NoTokensNoContextAndLonePrefix) {
  EXPECT_EQ(-1, run({}).code);
  EXPECT_EQ("", run({}).text);
  std::vector<std::string> tokens{"pause"};
  std::ostringstream out;
  EXPECT_EQ(-2, zorvi::handle_engine_command(nullptr, tokens, out));
  EXPECT_EQ("can not process command: pause\n", out.str());
  EXPECT_EQ(-3, run({"pausing_keep"}).code);
  EXPECT_EQ(-3, run({"pausing_keep_force"}).code);
  const reply unknown = run({"bogus", "1"});
  EXPECT_EQ(-1, unknown.code);
  EXPECT_EQ("Unknown command or invalid syntax.\n", unknown.text);
  // "help" is not an engine command, nor is a second prefix.
  EXPECT_EQ(-1, run({"pausing_keep", "help"}).code);
  // Only one prefix is taken off, so the second is looked up as a command and fails. The mute
  // behind it must not run, which the next check confirms.
  EXPECT_EQ(-1, run({"pausing_keep", "pausing_keep_force", "mute", "1"}).code);
  EXPECT_EQ(0, ctx->user.mute);
}

TEST_F(EngineCommands, UsageRepliesForMissingArguments) {
  const std::string seek_usage =
      "seek <value> [type]\n\t type 0: relative seek 1: seek to % 2: absolution position\n"
      "All the functionalities might not be fully implemented currently.\n";
  const struct {
    std::vector<std::string> tokens;
    std::string text;
  } cases[] = {
      {{"seek", "10"}, seek_usage},
      {{"seek", "10", "0", "1"}, seek_usage},
      {{"loadfile", "a.mp4"}, "loadfile <file_or_url> <append>\n"},
      {{"contrast"}, "contrast <value>\n"},
      {{"brightness"}, "brightness <value>\n"},
      {{"saturation"}, "saturation <value>\n"},
      {{"mute"}, "mute <boolean value>\n"},
      {{"preload"}, "preload <int>\n1: enable 0: disable\n"},
      {{"switch_ratio"}, "switch_ratio <float>\n"},
      {{"volume", "50"}, "volume <value> <absolute>\n"},
      {{"vswitch_resolution"}, "vswitch_resolution [flv,mp4,hd2,hd3]\n"},
      {{"vswitch_resolution", "hd2", "x"}, "vswitch_resolution [flv,mp4,hd2,hd3]\n"},
      // Numbers that have no value as a position or a ratio.
      {{"seek", "nan", "0"}, seek_usage},
      {{"seek", "1e400", "2"}, seek_usage},
      {{"seek", "-inf", "2"}, seek_usage},
      {{"seek", "1e13", "2"}, seek_usage},
      {{"switch_ratio", "1e39"}, "switch_ratio <float>\n"},
      {{"pausing_keep", "seek", "1"}, seek_usage},
  };
  // Covers too few and too many arguments as well as numbers out of range. 1e400 is too large for
  // a double and 1e39 for a float, whose largest value is about 3.4e38.
  for (const auto& c : cases) {
    const reply r = run(c.tokens);
    EXPECT_EQ(0, r.code) << c.tokens[0];
    EXPECT_EQ(c.text, r.text) << c.tokens[0];
  }
  // None of the refused seeks above may have left a request behind.
  EXPECT_EQ(-1, pending_seek());
}

TEST_F(EngineCommands, SeekReachesThePlayContext) {
  ctx->video_render.current_position = 1;  // something has played
  const reply r = run({"seek", "10", "2"});
  EXPECT_EQ(0, r.code);
  EXPECT_EQ("", r.text);
  // 10 seconds are stored as 10 * 1000000 microseconds, and the type argument is kept beside them
  // as seek_absolute.
  EXPECT_EQ(10000000, pending_seek());
  EXPECT_EQ(2, ctx->pending_seek.seek_absolute);
}

TEST_F(EngineCommands, PausingKeepPrefixRunsTheCommandAfterIt) {
  ctx->video_render.current_position = 1;
  EXPECT_EQ(0, run({"pausing_keep", "seek", "10", "0"}).code);
  EXPECT_EQ(10000000, pending_seek());
  // A relative seek stores the same 10000000 as an absolute one, so this field alone tells them
  // apart.
  EXPECT_EQ(0, ctx->pending_seek.seek_absolute);
  EXPECT_EQ(0, run({"pausing_keep_force", "mute", "1"}).code);
  EXPECT_EQ(1, ctx->user.mute);
}

TEST_F(EngineCommands, PauseTogglesAndFollowsTheWantedState) {
  const platform::window_id ui = 0x7e000011;
  std::atomic<int> paused_posts{0};
  // The sink counts only pause messages with both parameters zero. It refers to the local counter,
  // so it is unregistered before the test ends.
  ASSERT_TRUE(platform::register_message_sink(ui, [&](const platform::message& m) {
    if (m.id == zorvi::WM_PLAY_PAUSED && m.wparam == 0 && m.lparam == 0) ++paused_posts;
  }));
  // The pause message goes to the main window, so the context must know the id registered above.
  ctx->host.main_window = ui;

  reply r = run({"pause"});
  EXPECT_EQ(0, r.code);
  EXPECT_EQ("ID_PAUSED", r.text);
  EXPECT_EQ(1, ctx->get_paused());
  EXPECT_EQ(1, paused_posts);

  // Asked to pause while paused: nothing changes, nothing written.
  r = run({"pause", "1"});
  EXPECT_EQ(0, r.code);
  EXPECT_EQ("", r.text);
  EXPECT_EQ(1, ctx->get_paused());

  // A resume replies nothing and posts nothing.
  r = run({"pause"});
  EXPECT_EQ("", r.text);
  EXPECT_EQ(0, ctx->get_paused());
  EXPECT_EQ(1, paused_posts);

  EXPECT_EQ("", run({"pause", "0"}).text);
  EXPECT_EQ(0, ctx->get_paused());
  // Any number other than 0 asks for a pause, not just 1.
  EXPECT_EQ("ID_PAUSED", run({"pause", "7"}).text);
  EXPECT_EQ(1, ctx->get_paused());
  // Text that is not a number counts as 0: resume.
  EXPECT_EQ("", run({"pause", "yes"}).text);
  EXPECT_EQ(0, ctx->get_paused());
  EXPECT_EQ("ID_PAUSED", run({"pause_hide"}).text);
  EXPECT_EQ(1, ctx->get_paused());
  // One post for each change from playing to paused: the first "pause", "pause 7" and
  // "pause_hide".
  EXPECT_EQ(3, paused_posts);
  platform::unregister_message_sink(ui);
}

// A seek while paused shows one picture of the new place (the demuxer's step)
// and pauses again when the picture is shown (the video render's end of step).
// A pause command may come before, during or after that step: the user's word
// wins in every order.
TEST_F(EngineCommands, PauseCommandsDuringASeeksStepKeepTheUsersWord) {
  struct order {
    const char* name;
    // Chooses whether end_step is called before the command as well as after it.
    bool step_ends_first;  // the picture was shown before the command came
    std::vector<std::string> command;
    bool paused_after;
  } orders[] = {
      {"resume mid-step", false, {"pause", "0"}, false},
      {"resume after the step", true, {"pause", "0"}, false},
      {"toggle mid-step", false, {"pause"}, false},
      {"toggle after the step", true, {"pause"}, false},
      {"pause mid-step", false, {"pause", "1"}, true},
      {"pause after the step", true, {"pause", "1"}, true},
  };
  for (const order& o : orders) {
    SCOPED_TRACE(o.name);
    // A new context for each case, so that no pause or step state carries over from the one
    // before.
    ctx = std::make_shared<test_media::recording_context>();
    ASSERT_EQ("ID_PAUSED", run({"pause"}).text);
    // Starts the one-picture step. From here until end_step the player runs although the user
    // still wants it paused, so a toggle has to go by the user's wish: in "toggle mid-step" it
    // means resume, and the end of the step must not pause again.
    ctx->step_if_paused();  // the demuxer after the seek
    if (o.step_ends_first) ctx->end_step(ctx->video_packets.serial());
    run(o.command);
    ctx->end_step(ctx->video_packets.serial());  // the picture is shown (again a no-op once the step is over)
    // Checks both the state the user asked for and the one the player is in; once the step is over
    // they must agree.
    EXPECT_EQ(o.paused_after, ctx->user_paused());
    EXPECT_EQ(o.paused_after, ctx->get_paused() != 0);
  }
}

TEST_F(EngineCommands, SettersGetTheNumbers) {
  EXPECT_EQ(0, run({"volume", "50", "1"}).code);
  EXPECT_EQ(50, ctx->user.volume);
  // Text without a number reads as 0, and a token beyond the two needed is ignored. Volume was 50
  // before, so the 0 shows that it was really set.
  EXPECT_EQ(0, run({"volume", "abc", "1", "extra"}).code);
  EXPECT_EQ(0, ctx->user.volume);
  EXPECT_EQ(0, run({"mute", "1"}).code);
  EXPECT_EQ(1, ctx->user.mute);
  EXPECT_EQ(0, run({"mute", "x"}).code);
  EXPECT_EQ(0, ctx->user.mute);
  EXPECT_EQ(0, run({"contrast", "12"}).code);
  EXPECT_EQ(0, run({"brightness", "-7"}).code);
  // Far too large for an int, yet it must end at 100, the top of the range, and not wrap round.
  EXPECT_EQ(0, run({"saturation", "99999999999999999999"}).code);
  // What the video output gets (now or when it is made), within its range.
  EXPECT_EQ(12, ctx->user.picture_contrast);
  EXPECT_EQ(-7, ctx->user.picture_brightness);
  EXPECT_EQ(100, ctx->user.picture_saturation);
  EXPECT_EQ(0, run({"preload", "0"}).code);
  // The setting is the inverse of the argument: "preload 0" holds the demuxer, and any other
  // number, such as 2, lets it go.
  EXPECT_EQ(1, ctx->user.demux_hold);
  EXPECT_EQ(0, run({"preload", "2"}).code);
  EXPECT_EQ(0, ctx->user.demux_hold);
  EXPECT_EQ(0, run({"switch_ratio", "1.5"}).code);
}

// Both names ask the video window to close, and the extra token does not prevent it. Two commands
// make two requests.
TEST_F(EngineCommands, QuitClosesTheVideoWindow) {
  ctx->host.video_window = 0x7e000022;
  for (const char* name : {"quit", "exit"}) {
    const reply r = run({name, "now"});
    EXPECT_EQ(0, r.code);
    EXPECT_EQ("Goodbye", r.text);
  }
  EXPECT_EQ(2, ctx->close_requests());
}

TEST_F(EngineCommands, RepliesOfLoadStopDumpAndModes) {
  reply r = run({"stop"});
  EXPECT_EQ(0, r.code);
  EXPECT_EQ("stop succeeded", r.text);

  r = run({"dump", "playctx"});
  EXPECT_EQ(0, r.code);
  EXPECT_NE(std::string::npos, r.text.find("\tcmt ")) << r.text;
  EXPECT_NE(std::string::npos, r.text.find("\tmute 0 dp 0\n")) << r.text;
  r = run({"dump"});
  EXPECT_EQ(0, r.code);
  EXPECT_EQ(0u, r.text.find("Available commands:\n")) << r.text;

  r = run({"vswitch_resolution", "hd2"});
  EXPECT_EQ(0, r.code);
  // The failure shows only in the text, as the code is still 0. The switch is noted in the
  // download settings all the same.
  EXPECT_EQ("vswitch_resolution returns -11", r.text);  // no source yet
  EXPECT_TRUE(ctx->downloads().resolution_switched);

  EXPECT_EQ(0, run({"rapid_mode"}).code);
  EXPECT_TRUE(ctx->downloads().rapid_mode);

  r = run({"loadfile", "/no/such/file.mp4", "0"});
  EXPECT_EQ(0, r.code);
  // Only the start of the text is compared, since the number after it depends on how opening the
  // missing file fails.
  EXPECT_EQ(0u, r.text.find("loadfile returns ")) << r.text;
}

TEST(GlobalContextCommands, ReachTheCurrentPlayContextWhateverItsId) {
  zorvi::config cfg;
  zorvi::log_manager log{cfg};
  // Holds on to the config and the log, so they are declared first and outlive it. The function
  // given makes a recording context for each play.
  zorvi::zorvi_gctx gctx{cfg, log, [] { return std::make_shared<test_media::recording_context>(); }};
  std::vector<std::string> tokens{"mute", "1"};
  std::ostringstream out;
  EXPECT_EQ(-2, gctx.handle_command(tokens, out));
  EXPECT_EQ("can not process command: mute\n", out.str());

  // A later play's context (id 2 after the first was cleared) still takes commands.
  std::shared_ptr<zorvi::play_context> first, second;
  ASSERT_EQ(0, gctx.create_play_context(first));
  // Ids go on counting after a clear, so the next context gets 2. A command sent to a fixed id 1
  // would no longer find a player.
  gctx.clear_play_contexts();
  ASSERT_EQ(0, gctx.create_play_context(second));
  ASSERT_EQ(2u, second->id);
  std::ostringstream reply;
  EXPECT_EQ(0, gctx.handle_command(tokens, reply));
  EXPECT_EQ("", reply.str());
  EXPECT_EQ(1, second->user.mute);
  // The test's own pointer keeps the first context alive after the clear, so it can show that the
  // command did not reach it.
  EXPECT_EQ(0, first->user.mute);
}

// Leading blanks are skipped and reading ends at the first character that does not fit, so "  -3x"
// gives -3 and "1.9" gives 1. Integers out of range stop at INT_MAX or INT_MIN, where atoi would
// be undefined.
TEST(CommandNumbers, ReadAsAtoiAndAtofWithoutTheirUndefinedCases) {
  const struct {
    const char* text;
    int value;
  } ints[] = {{"42", 42}, {"  -3x", -3}, {"abc", 0}, {"", 0}, {"+7", 7}, {"1.9", 1},
              {"99999999999999999999", INT_MAX}, {"-99999999999999999999", INT_MIN}};
  for (const auto& c : ints) EXPECT_EQ(c.value, zorvi::command_int(c.text)) << c.text;

  float f = -1;
  EXPECT_TRUE(zorvi::command_float("2.5", &f));
  EXPECT_EQ(2.5f, f);
  // Text without a number succeeds with 0, unlike the values below, which are numbers but have no
  // finite float.
  EXPECT_TRUE(zorvi::command_float("zz", &f));
  EXPECT_EQ(0.0f, f);
  for (const char* bad : {"nan", "inf", "-inf", "1e39", "-1e39"}) EXPECT_FALSE(zorvi::command_float(bad, &f)) << bad;
  // The bound fits positions kept as 64-bit microseconds: 9e12 seconds are 9e18, just under the
  // limit of about 9.22e18, while 1e13 seconds would be 1e19 and overflow.
  EXPECT_TRUE(zorvi::command_seconds("-9e12", &f));
  EXPECT_FALSE(zorvi::command_seconds("1e13", &f));
}

}  // namespace
