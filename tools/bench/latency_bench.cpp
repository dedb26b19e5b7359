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
#include "tests/support/x_client.h"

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

using clock_type = std::chrono::steady_clock;
using namespace std::chrono_literals;

double ms_since(clock_type::time_point t) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

// The display as the bench sees it: windows by name, pixels, keys.
class x_display : public velor_test::x_client {
 public:
  // A mapped top-level window whose name is `name`, or 0.
  xcb_window_t find(const std::string& name) {
    xcb_window_t found = 0;
    auto* tree = xcb_query_tree_reply(c(), xcb_query_tree(c(), root()), nullptr);
    if (!tree) return 0;
    xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
      if (property_text(kids[i], XCB_ATOM_WM_NAME) == name) found = kids[i];
    std::free(tree);
    return found;
  }

  // Luma of the window's centre pixel, or -1 when it cannot be read.
  int centre_luma(xcb_window_t w) {
    auto* g = xcb_get_geometry_reply(c(), xcb_get_geometry(c(), w), nullptr);
    if (!g) return -1;
    const int x = g->width / 2, y = g->height / 2;
    std::free(g);
    auto* img = xcb_get_image_reply(c(), xcb_get_image(c(), XCB_IMAGE_FORMAT_Z_PIXMAP, w, x, y, 1, 1, ~0u), nullptr);
    if (!img || xcb_get_image_data_length(img) < 3) {
      std::free(img);
      return -1;
    }
    const uint8_t* px = xcb_get_image_data(img);  // B, G, R
    const int luma = (px[2] * 299 + px[1] * 587 + px[0] * 114) / 1000;
    std::free(img);
    return luma;
  }

 private:
  xcb_window_t root() { return xcb_setup_roots_iterator(xcb_get_setup(c())).data->root; }
};

struct player {
  std::string name;
  std::vector<std::string> argv;
  std::string window;      // the window's name
  bool stdin_commands;     // text commands on standard input, else keys
};

struct result {
  double start_ms = -1, seek_ms = -1, idle_cpu_percent = -1;
};

double cpu_seconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(f)), {});
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::vector<std::string> fields;
  size_t pos = close + 2;
  while (pos < stat.size()) {
    const size_t end = stat.find(' ', pos);
    fields.push_back(stat.substr(pos, end - pos));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  if (fields.size() < 13) return -1;
  return (std::stod(fields[11]) + std::stod(fields[12])) / sysconf(_SC_CLK_TCK);  // utime, stime
}

// Polls the window's centre until `wanted` holds; milliseconds since `from`, or -1 after 10 s.
template <class Wanted>
double wait_for_pixel(x_display& x, xcb_window_t w, clock_type::time_point from, Wanted wanted) {
  while (ms_since(from) < 10000) {
    const int luma = x.centre_luma(w);
    if (luma >= 0 && wanted(luma)) return ms_since(from);
    std::this_thread::sleep_for(1ms);
  }
  return -1;
}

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

double median(std::vector<double> v) {
  v.erase(std::remove_if(v.begin(), v.end(), [](double d) { return d < 0; }), v.end());
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: latency_bench CLIP [runs]\n");
    return 2;
  }
  const std::string clip = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::string zorvi = std::string(VELOR_BIN_DIR) + "/VelorZorvi";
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
