// Start latency, seek latency and idle CPU of the engine front end beside
// ffplay, seen from outside as a person would: the centre pixel of the
// player's window read back from the X server every millisecond.
//
// The clip is grey for its first 10 s and white after. Start latency is the
// time from starting the player to the first grey picture; seek latency the
// time from a 10 s forward seek (at about 1.5 s) to the first white picture;
// idle CPU the player's CPU (user + system) over 5 s while paused.
//
// usage: latency_bench CLIP [runs]   (DISPLAY and PULSE_SERVER of a private
// display and sound server; tools/bench/latency_bench.sh sets them up).
// VELOR_ZORVI_OTHER=path adds another build of the front end to compare.
#include "tests/support/bin_dir.h"
#include "tools/bench/bench_display.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <csignal>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace velor_bench;
using namespace std::chrono_literals;

struct player {
  std::string name;
  std::vector<std::string> argv;
  std::string window;      // the window's name
  bool stdin_commands;     // text commands on standard input, else keys
};

struct result {
  double start_ms = -1, seek_ms = -1, idle_cpu_percent = -1;
};

result run_once(const player& p) {
  result r;
  x_display x;
  int to_child[2];
  if (!x.ok() || pipe(to_child) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_addclose(&actions, to_child[1]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : p.argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto started = clock_type::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(to_child[0]);
  if (spawned != 0) return r;
  auto command = [&](const char* text, uint32_t keysym, xcb_window_t w) {
    if (p.stdin_commands) {
      const std::string line = std::string(text) + "\n";
      if (write(to_child[1], line.data(), line.size()) < 0) return;
    } else {
      x.send_key(w, keysym);
    }
  };

  xcb_window_t w = 0;
  while (!w && ms_since(started) < 10000) {
    w = x.find(p.window);
    if (!w) std::this_thread::sleep_for(1ms);
  }
  if (w) {
    r.start_ms = wait_for_pixel(x, w, started, [](int l) { return l > 100 && l < 160; });
    std::this_thread::sleep_for(1500ms);
    const auto seek_sent = clock_type::now();
    command("seek 10 0", 0xff53 /* Right */, w);
    r.seek_ms = wait_for_pixel(x, w, seek_sent, [](int l) { return l > 200; });
    std::this_thread::sleep_for(1000ms);
    command("pause", 'p', w);
    std::this_thread::sleep_for(1000ms);
    const double cpu0 = cpu_seconds(pid);
    const auto idle_from = clock_type::now();
    std::this_thread::sleep_for(5000ms);
    const double cpu1 = cpu_seconds(pid);
    r.idle_cpu_percent = 100.0 * (cpu1 - cpu0) / (ms_since(idle_from) / 1000.0);
  }
  kill(pid, SIGTERM);
  close(to_child[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: latency_bench CLIP [runs]\n");
    return 2;
  }
  const std::string clip = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::string zorvi = velor_test::bin_dir() + "/VelorZorvi";
  std::vector<player> players = {{"VelorZorvi", {zorvi, clip}, "VLPlayVideoWnd", true}};
  // Another build of the front end (an earlier version) measured in the same session.
  if (const char* other = std::getenv("VELOR_ZORVI_OTHER"))
    players.push_back({"VelorZorvi (other)", {other, clip}, "VLPlayVideoWnd", true});
  // The peer comes last: the ratios are against it.
  players.push_back(
      {"ffplay", {"ffplay", "-loglevel", "quiet", "-window_title", "latency-bench", clip}, "latency-bench", false});
  std::vector<std::vector<result>> all(players.size());
  // Each round starts with another player, so that none always comes first.
  for (int i = 0; i < runs; ++i)
    for (size_t j = 0; j < players.size(); ++j) {
      const size_t k = (i + j) % players.size();
      all[k].push_back(run_once(players[k]));
    }

  std::printf("%d run(s) per player, medians\n\n", runs);
  std::printf("player | start ms | seek ms | idle CPU %% (paused) | start vs ffplay | seek vs ffplay | idle vs ffplay\n");
  std::printf("--- | --- | --- | --- | --- | --- | ---\n");
  std::vector<double> start, seek, idle;
  for (auto& rs : all) {
    std::vector<double> s, k, c;
    for (auto& r : rs) {
      s.push_back(r.start_ms);
      k.push_back(r.seek_ms);
      c.push_back(r.idle_cpu_percent);
    }
    start.push_back(median(s));
    seek.push_back(median(k));
    idle.push_back(median(c));
  }
  for (size_t k = 0; k < players.size(); ++k) {
    auto ratio = [](double a, double b) { return a >= 0 && b > 0 ? a / b : -1.0; };
    std::printf("%s | %.1f | %.1f | %.2f | %.2f | %.2f | %.2f\n", players[k].name.c_str(), start[k], seek[k], idle[k],
                ratio(start[k], start.back()), ratio(seek[k], seek.back()), ratio(idle[k], idle.back()));
  }
  return 0;
}
