/*
 * Turns an argument vector into settings in a config record and a list of media locations. Flag
 * rows of the table point straight at fields of the record, so the parser stores their 1 itself;
 * rows with a value come back to the loop, which passes name and argument to apply. The parser
 * keeps its position in process-wide variables, so the whole parse runs under one lock.
 */
#include "PlayCore/ffmpeg/core/config_options.h"

#include <cstdlib>
#include <cstring>

namespace zorvi {

using qel::common::no_argument;
using qel::common::required_argument;

// The table holds addresses of c's fields, so c must stay alive and in place as long as the table
// is used.
std::vector<qel::common::option> make_option_table(config& c) {
  return {
      {"help", no_argument, nullptr, 'h'},
      {"cfgfile", required_argument, nullptr, 0},
      {"vo", required_argument, nullptr, 0},
      {"ao", required_argument, nullptr, 0},
      {"uport", required_argument, nullptr, 0},
      {"ll", required_argument, nullptr, 0},
      {"ls", required_argument, nullptr, 0},
      {"lf", required_argument, nullptr, 0},
      {"console_win", no_argument, &c.console_win, 1},
      {"win_title", required_argument, nullptr, 0},
      {"wid", required_argument, nullptr, 0},
      {"fs", no_argument, &c.fs, 1},
      {"x", required_argument, nullptr, 0},
      {"y", required_argument, nullptr, 0},
      {"s", required_argument, nullptr, 0},
      {"an", no_argument, &c.an, 1},
      {"vn", no_argument, &c.vn, 1},
      {"sn", no_argument, &c.sn, 1},
      {"nodisp", no_argument, &c.nodisp, 1},
      {"vst", required_argument, nullptr, 0},
      {"ast", required_argument, nullptr, 0},
      {"sst", required_argument, nullptr, 0},
      {"sbytes", required_argument, nullptr, 0},
      {"verbose", no_argument, &c.verbose, 1},
      {"sync", required_argument, nullptr, 0},
      {"ss", required_argument, nullptr, 0},
      {"skip_head_tail", required_argument, nullptr, 0},
      {"ua", required_argument, nullptr, 0},
      {"preload", required_argument, nullptr, 0},
      {"t", required_argument, nullptr, 0},
      {"ec", required_argument, nullptr, 0},
      {"drp", required_argument, nullptr, 0},
      {"loop", required_argument, nullptr, 0},
      {"framedrop", required_argument, &c.framedrop, 1},
      {"showmode", required_argument, nullptr, 0},
      {"vcodec", required_argument, nullptr, 0},
      {"acodec", required_argument, nullptr, 0},
      {"scodec", required_argument, nullptr, 0},
      {"vf", required_argument, nullptr, 0},
      {"af", required_argument, nullptr, 0},
      {"cbsize", required_argument, nullptr, 0},
      {"idle", no_argument, &c.idle, 1},
      {"volume", required_argument, nullptr, 0},
      {"mute", required_argument, nullptr, 0},
      {"acc", no_argument, &c.acc, 1},
      {"accpreload", no_argument, &c.accpreload, 1},
      {"edbg", required_argument, nullptr, 0},
      {"crash", no_argument, nullptr, 0},
      {"file", required_argument, nullptr, 'f'},
      {"ignoreaudio", required_argument, nullptr, 0},
      {nullptr, 0, nullptr, 0},
  };
}

namespace {

// The options that carry a value into the record; every other row is
// accepted and ignored ("wid" included: the host window reaches the play
// context directly).
void apply(config& c, const char* name, const char* arg) {
  // A row with neither argument nor flag, such as "crash", can arrive here with no text to
  // convert.
  if (!arg) return;
  auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };
  // Text that does not start with a number gives 0 without an error, and the integer options drop
  // a fraction: "12.5" is 12.5 for ss but 12 for preload.
  if (is("ss")) c.ss = std::strtod(arg, nullptr);
  else if (is("preload")) c.preload = std::atoi(arg);
  else if (is("volume")) c.volume = std::atoi(arg);
  else if (is("mute")) c.mute = std::atoi(arg);
  else if (is("ignoreaudio")) c.ignoreaudio = std::atoi(arg);
  else if (is("skip_head_tail")) c.skip_head_tail = std::atoi(arg);
  else if (is("ua")) c.ua = arg;
  else if (is("edbg")) c.edbg = std::atoi(arg);
}

}  // namespace

int parse_engine_options(config& c, int argc, char** argv, std::vector<std::string>& locations) {
  const std::vector<qel::common::option> table = make_option_table(c);
  // Held until the return, because optarg and optind are still read after each parser call.
  std::lock_guard<std::mutex> cursor(qel::common::option_cursor_lock());
  // Starts after the program name; otherwise a second parse would go on where the last one
  // stopped.
  qel::common::optind = 1;
  int result = 0;
  for (;;) {
    // -1 means no table row was matched; the test below keeps it from being used as an index.
    int index = -1;
    int r = qel::common::getopt_long(argc, argv, engine_short_options, table.data(), &index);
    if (r == -1) break;
    if (r == 'h') return result != 0 ? result : 'h';  // a bad option before it still counts
    if (r == '?' || r == ':') {
      result = '?';
    } else if (r == 'f') {
      if (qel::common::optarg) locations.emplace_back(qel::common::optarg);
    } else if (r == 0 && index >= 0 && !table[index].flag) {
      apply(c, table[index].name, qel::common::optarg);
    }
  }
  // For "p --volume 30 a.mp4" the loop ends with optind at 3, so a.mp4 becomes a location.
  for (int i = qel::common::optind; i < argc; ++i) locations.emplace_back(argv[i]);
  return result;
}

}  // namespace zorvi
