/*
 * Feeds text lines to the command interpreter and checks the split into tokens, the handler
 * chosen, the return code and the text written. The fixture starts a render whose engine handler
 * records its tokens, so a test can tell a line that reached the engine from one answered by the
 * interpreter itself. start() fills the command table, which is why it comes before the first
 * line. The last tests use the plain interpreter to check the module states and the reply given
 * without a play context.
 */
#include "PlayCore/ffmpeg/console/command_render.h"

#include "commons/module_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An interpreter whose engine commands are recorded instead of run.
class recording_render : public zorvi::command_render {
 public:
  std::vector<std::vector<std::string>> calls;
  // Returned unchanged by execute, so a test can pick a code that the interpreter would not
  // produce by itself.
  int engine_result = 0;

 protected:
  int engine_command(std::vector<std::string>& tokens, std::ostringstream& out) override {
    calls.push_back(tokens);
    out << "engine";
    return engine_result;
  }
};

struct run_result {
  int code;
  std::string text;
};

// Each call has its own stream, so text holds the reply to this line alone.
run_result run(zorvi::command_render& r, const std::string& line) {
  std::ostringstream out;
  const int code = r.execute(line, out);
  return {code, out.str()};
}

const std::string unknown = "unkown command, type 'help' command for all supported now.\n";

class CommandRender : public ::testing::Test {
 protected:
  void SetUp() override { render.start(); }
  recording_render render;
};

// The whole text is compared, so a new command must be added here at its sorted place. A name
// comes before its longer forms: pause, pause_hide, then pausing_keep.
TEST_F(CommandRender, HelpListsTheTwentyOneNamesInByteOrder) {
  const run_result r = run(render, "help");
  EXPECT_EQ(-1, r.code);
  EXPECT_EQ(
      "allowed commands:\n\n"
      "brightness\ncontrast\ndump\nexit\nhelp\nloadfile\nmodule\nmute\npause\npause_hide\npausing_keep\n"
      "pausing_keep_force\npreload\nquit\nrapid_mode\nsaturation\nseek\nstop\nswitch_ratio\nvolume\n"
      "vswitch_resolution\n\n",
      r.text);
  // Further tokens after "help": -1 and nothing written.
  const run_result more = run(render, "help me");
  EXPECT_EQ(-1, more.code);
  EXPECT_EQ("", more.text);
}

TEST_F(CommandRender, LinesNamingNoCommandGetTheUnknownText) {
  const std::string long_line(100 * 1024, 'a');
  // The length 9 is given because the third byte is NUL; without it the string would end after two
  // bytes.
  const std::string binary("\x01\xff\x00pause\x7f", 9);
  // Names must match exactly: case counts, a trailing carriage return is part of the name, and
  // "pausex" does not fall back to "pause". Empty and blank lines get the same text.
  for (const std::string& line : {std::string(), std::string(" \t  \t"), std::string("Pause"),
                                  std::string("pause\r"), std::string("pausex"), long_line, binary,
                                  std::string("\xe6\x9a\x82\xe5\x81\x9c")}) {
    const run_result r = run(render, line);
    EXPECT_EQ(-1, r.code) << line.substr(0, 20);
    EXPECT_EQ(unknown, r.text) << line.substr(0, 20);
  }
  EXPECT_TRUE(render.calls.empty());
}

// A run of blanks and tabs counts as one separator, and those at either end yield no empty tokens,
// so this line gives three tokens.
TEST_F(CommandRender, EngineCommandsGetAllTokensSplitAtBlanksAndTabs) {
  render.engine_result = 7;
  const run_result r = run(render, "  seek\t10 \t 0  ");
  EXPECT_EQ(7, r.code);
  EXPECT_EQ("engine", r.text);
  ASSERT_EQ(1u, render.calls.size());
  EXPECT_EQ((std::vector<std::string>{"seek", "10", "0"}), render.calls[0]);

  // Every engine name reaches the engine handler.
  for (const char* name : {"exit", "quit", "loadfile", "stop", "pause", "pause_hide", "contrast", "brightness",
                           "saturation", "mute", "switch_ratio", "volume", "dump", "vswitch_resolution",
                           "rapid_mode", "pausing_keep_force", "pausing_keep", "preload"}) {
    render.calls.clear();
    run(render, name);
    // Must stop the test on failure, because the next line reads calls[0].
    ASSERT_EQ(1u, render.calls.size()) << name;
    EXPECT_EQ(name, render.calls[0][0]);
  }
}

// start() has already registered "seek", so the second registration changes nothing and the line
// still goes to the engine.
TEST_F(CommandRender, ANameKeepsItsFirstHandler) {
  int second_calls = 0;
  render.register_command("seek", [&](std::vector<std::string>&, std::ostringstream&) { return ++second_calls; });
  run(render, "seek 1 0");
  EXPECT_EQ(0, second_calls);
  EXPECT_EQ(1u, render.calls.size());
}

TEST_F(CommandRender, ModuleWritesTheStatusTable) {
  qel::common::Module_Manager manager;
  qel::common::Module::set_manager(&manager);
  {
    // Only init() puts a module in the manager's table. The fixture's render was never
    // initialized, so the "command_render" it lists is this one. The inner scope destroys it while
    // the manager still exists.
    recording_render listed;
    std::vector<std::string> none;
    listed.init(none);
    const run_result all = run(render, "module");
    EXPECT_EQ(-1, all.code);
    EXPECT_NE(std::string::npos, all.text.find("current active modules:")) << all.text;
    EXPECT_NE(std::string::npos, all.text.find("command_render")) << all.text;

    // With a name the heading is left out, and a name not in the table writes nothing, yet all
    // three forms return -1.
    const run_result one = run(render, "module command_render 1");
    EXPECT_EQ(-1, one.code);
    EXPECT_EQ(std::string::npos, one.text.find("current active modules:"));
    const run_result missing = run(render, "module no_such_module x");
    EXPECT_EQ(-1, missing.code);
    EXPECT_EQ("", missing.text);
  }
  // The manager pointer is shared by all modules, so it is cleared before the local manager goes
  // out of scope.
  qel::common::Module::set_manager(nullptr);
  EXPECT_EQ("module manager is not useable.\n\n", run(render, "module").text);
}

TEST(CommandRenderLifeCycle, InitOnceStopOnlyFromRunning) {
  zorvi::command_render r;
  std::vector<std::string> args;
  EXPECT_EQ(0, r.init(args));
  EXPECT_STREQ("command_render", r.get_name());
  EXPECT_EQ(qel::common::Module::INITIALIZED, r.get_state());
  EXPECT_EQ(-1, r.init(args));
  // A stop outside RUNNING succeeds but leaves the state alone; only the second one, after RUNNING
  // is set by hand, moves to STOPPING.
  EXPECT_EQ(0, r.stop(0));
  EXPECT_EQ(qel::common::Module::INITIALIZED, r.get_state());
  r.set_state(qel::common::Module::RUNNING);
  EXPECT_EQ(0, r.stop(0));
  EXPECT_EQ(qel::common::Module::STOPPING, r.get_state());
  EXPECT_EQ(0, r.fini());
  EXPECT_EQ(qel::common::Module::FINISHED, r.get_state());

  // Before start the table is empty: every line is unknown.
  EXPECT_EQ(unknown, run(r, "help").text);
}

TEST(CommandRenderEngine, WithoutAPlayContextCommandsCannotBeProcessed) {
  zorvi::command_render r;
  r.start();
  const run_result r1 = run(r, "seek 10 0");
  EXPECT_EQ(-2, r1.code);
  EXPECT_EQ("can not process command: seek\n", r1.text);
}

}  // namespace
