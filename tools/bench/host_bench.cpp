// The player hosting the engine against the engine front end alone, seen from
// outside: VelorPlayer CLIP beside VelorZorvi CLIP, one after the other.
//
// First picture: the time from starting the program to the first grey
// picture at its window's centre (a clip grey throughout). CPU while playing:
// the program's CPU (user + system) over 10 s of a 1080p30 clip, from 2 s
// after its first picture, both windows set to the same size, per media
// second.
//
// Idle: the player started without a file, from 3 s after its start over
// 10 s, beside mpv waiting the same way with its window up (--idle
// --force-window): CPU as a share of one core, and the wake-ups (context
// switches of all threads) per second; a timer with nothing to do shows here.
//
// Timeline: with "timeline", only the first picture, and each start also
// tells when it reached each step on the way (libvelor_start_stamps.so,
// preloaded: main, the toolkit up, the file opened, the sound stream made,
// the sound started, the engine's first picture put), to show which road
// the first picture waits on.
//
// usage: host_bench GREY_CLIP CLIP_1080P [runs] [first|timeline]   (DISPLAY
// and PULSE_SERVER of a private display and sound server;
// tools/bench/host_bench.sh sets them up). With "first", only the times to
// the first picture.
#include "tests/support/bin_dir.h"
#include "tools/bench/bench_display.h"
#include "tools/bench/start_steps.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace velor_bench;
using namespace std::chrono_literals;

struct program {
  std::string name;
  std::string path;
  std::string window;  // its window's name
};

constexpr int kWidth = 1280, kHeight = 720;
constexpr double kCpuSeconds = 10;

pid_t spawn_args(std::vector<std::string> words, char** env = environ) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

pid_t spawn(const program& p, const std::string& clip) { return spawn_args({p.path, clip}); }

void end(pid_t pid);

// Context switches (voluntary and not) of all the process's threads.
double wakeups(pid_t pid) {
  double n = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return -1;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream f(tasks + "/" + entry->d_name + "/status");
    for (std::string line; std::getline(f, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        n += std::stod(line.substr(line.find(':') + 1));
  }
  closedir(dir);
  return n;
}

struct idle_figures {
  double cpu_percent = -1, wakeups_per_second = -1;
};

// A program waiting with nothing to play.
idle_figures idle(std::vector<std::string> command) {
  idle_figures out;
  const pid_t pid = spawn_args(std::move(command));
  if (pid < 0) return out;
  std::this_thread::sleep_for(3s);
  const double cpu0 = cpu_seconds(pid), wake0 = wakeups(pid);
  const auto from = clock_type::now();
  std::this_thread::sleep_for(10s);
  const double seconds = ms_since(from) / 1000.0;
  out.cpu_percent = 100.0 * (cpu_seconds(pid) - cpu0) / seconds;
  out.wakeups_per_second = (wakeups(pid) - wake0) / seconds;
  end(pid);
  return out;
}

void end(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

xcb_window_t find_window(x_display& x, const program& p, clock_type::time_point from) {
  xcb_window_t w = 0;
  while (!w && ms_since(from) < 10000) {
    w = x.find(p.window);
    if (!w) std::this_thread::sleep_for(1ms);
  }
  return w;
}

// The steps of a start (milliseconds from it), as the preloaded stamps
// library wrote them.
using timeline = std::map<std::string, double>;

// With a stamps library: the environment that preloads it into one start.
struct stamps_setup {
  std::string file;
  std::vector<std::string> vars;
  std::vector<char*> env;

  stamps_setup(const std::string& library, const std::string& clip, clock_type::time_point started)
      : file((std::filesystem::temp_directory_path() / ("velor-stamps-" + std::to_string(getpid()) + ".txt")).string()) {
    std::remove(file.c_str());
    const auto t0 = std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count();
    vars = {"LD_PRELOAD=" + library, "VELOR_STAMPS_FILE=" + file, "VELOR_STAMPS_T0=" + std::to_string(t0),
            "VELOR_STAMPS_CLIP=" + clip};
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0) env.push_back(*e);
    for (std::string& v : vars) env.push_back(v.data());
    env.push_back(nullptr);
  }

  timeline read() const {
    timeline steps;
    std::ifstream in(file);
    std::string name;
    double ms = 0;
    while (in >> name >> ms) steps.emplace(name, ms);
    std::remove(file.c_str());
    return steps;
  }
};

// Milliseconds to the first grey picture, or -1; with a stamps library, the
// start's steps too ("seen": the picture at the window's centre).
double first_picture(const program& p, const std::string& grey_clip, const std::string& stamps_library = {},
                     timeline* steps = nullptr) {
  x_display x;
  const auto started = clock_type::now();
  std::optional<stamps_setup> stamps;
  if (!stamps_library.empty()) stamps.emplace(stamps_library, grey_clip, started);
  const pid_t pid = stamps ? spawn_args({p.path, grey_clip}, stamps->env.data()) : spawn(p, grey_clip);
  if (pid < 0) return -1;
  double ms = -1;
  if (const xcb_window_t w = find_window(x, p, started))
    ms = wait_for_pixel(x, w, started, [](int l) { return l > 100 && l < 160; });
  end(pid);
  if (stamps && steps) {
    *steps = stamps->read();
    if (ms >= 0) (*steps)["seen"] = ms;
  }
  return ms;
}

// The stamps library beside this program (build/bench).
std::string stamps_library() {
  const std::string bin = velor_test::bin_dir();
  return bin.substr(0, bin.size() - 3) + "bench/libvelor_start_stamps.so";
}

// Each step's median over the starts, per program, and the player's lateness.
void print_timeline(const std::vector<program>& programs, const std::vector<std::vector<timeline>>& starts) {
  std::printf("\nstep (median ms from the start)");
  for (const program& p : programs) std::printf(" | %s", p.name.c_str());
  std::printf(" | difference\n---");
  for (size_t k = 0; k <= programs.size(); ++k) std::printf(" | ---");
  std::printf("\n");
  std::vector<std::string> names(std::begin(velor_bench::kStartSteps), std::end(velor_bench::kStartSteps));
  names.push_back("seen");
  for (const std::string& name : names) {
    std::vector<double> medians;
    for (const std::vector<timeline>& runs : starts) {
      std::vector<double> values;
      for (const timeline& t : runs)
        if (auto it = t.find(name); it != t.end()) values.push_back(it->second);
      medians.push_back(values.empty() ? -1 : median(values));
    }
    std::printf("%s", name.c_str());
    for (double m : medians) m < 0 ? std::printf(" | -") : std::printf(" | %.1f", m);
    if (medians.front() >= 0 && medians.back() >= 0)
      std::printf(" | %+.1f", medians.front() - medians.back());
    else
      std::printf(" | -");
    std::printf("\n");
  }
}

// Sizes the window to kWidth x kHeight and waits until the display has it.
bool set_size(x_display& x, xcb_window_t w) {
  const uint32_t size[] = {kWidth, kHeight};
  xcb_configure_window(x.c(), w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  x.sync();
  const auto from = clock_type::now();
  while (ms_since(from) < 5000) {
    auto* g = xcb_get_geometry_reply(x.c(), xcb_get_geometry(x.c(), w), nullptr);
    const bool sized = g && g->width == kWidth && g->height == kHeight;
    std::free(g);
    if (sized) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// CPU seconds per media second while the clip plays, or -1.
double cpu_per_media_second(const program& p, const std::string& clip) {
  x_display x;
  const auto started = clock_type::now();
  const pid_t pid = spawn(p, clip);
  if (pid < 0) return -1;
  double cpu = -1;
  if (const xcb_window_t w = find_window(x, p, started)) {
    // Sized once it shows the picture: the front end sizes its window to the
    // video when the file opens, which would undo an earlier size.
    if (wait_for_pixel(x, w, started, [](int l) { return l > 0; }) >= 0 && set_size(x, w)) {
      std::this_thread::sleep_for(2s);
      const double cpu0 = cpu_seconds(pid);
      const auto from = clock_type::now();
      std::this_thread::sleep_for(std::chrono::duration<double>(kCpuSeconds));
      cpu = (cpu_seconds(pid) - cpu0) / (ms_since(from) / 1000.0);
    }
  }
  end(pid);
  return cpu;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: host_bench GREY_CLIP CLIP_1080P [runs] [first|timeline]\n");
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const std::string mode = argc > 4 ? argv[4] : "";
  const bool with_timeline = mode == "timeline";
  const bool first_only = mode == "first" || with_timeline;
  const std::string stamps = with_timeline ? stamps_library() : std::string();
  if (with_timeline && !std::filesystem::exists(stamps)) {
    std::fprintf(stderr, "host_bench: %s is missing (build the target velor_start_stamps)\n", stamps.c_str());
    return 2;
  }
  // VELOR_BIN_DIR names another build's programs, to compare two versions.
  const std::string bin = std::getenv("VELOR_BIN_DIR") ? std::getenv("VELOR_BIN_DIR") : velor_test::bin_dir();
  // The front end comes last: the ratios are against it.
  const std::vector<program> programs = {{"VelorPlayer", bin + "/VelorPlayer", "VelorTesmo播放器"},
                                         {"VelorZorvi", bin + "/VelorZorvi", "VLPlayVideoWnd"}};
  std::vector<std::vector<double>> start(programs.size()), cpu(programs.size());
  std::vector<std::vector<timeline>> steps(programs.size());
  std::vector<double> idle_cpu[2], idle_wake[2];  // VelorPlayer, mpv
  // Each run swaps which program goes first: neither gains from a display,
  // sound server or file cache the other warmed.
  for (int i = 0; i < runs; ++i)
    for (size_t j = 0; j < programs.size(); ++j) {
      const size_t k = i % 2 ? programs.size() - 1 - j : j;
      timeline t;
      start[k].push_back(first_picture(programs[k], argv[1], stamps, &t));
      if (with_timeline) steps[k].push_back(t);
      cpu[k].push_back(first_only ? -1 : cpu_per_media_second(programs[k], argv[2]));
    }
  for (int i = 0; i < (first_only ? 0 : runs); ++i)
    for (int j = 0; j < 2; ++j) {
      const int k = i % 2 ? 1 - j : j;
      const idle_figures f =
          idle(k == 0 ? std::vector<std::string>{bin + "/VelorPlayer"}
                      : std::vector<std::string>{"/usr/bin/mpv", "--no-config", "--idle=yes", "--force-window=yes",
                                                 "--vo=x11", "--ao=pulse", "--really-quiet"});
      idle_cpu[k].push_back(f.cpu_percent);
      idle_wake[k].push_back(f.wakeups_per_second);
    }

  std::printf("%d run(s) per program, medians; CPU over %.0f s of 1080p30 in a %dx%d window\n\n", runs, kCpuSeconds,
              kWidth, kHeight);
  std::printf("program | first picture ms | vs VelorZorvi | CPU s per media s | minus VelorZorvi\n");
  std::printf("--- | --- | --- | --- | ---\n");
  const double base_start = median(start.back()), base_cpu = median(cpu.back());
  for (size_t k = 0; k < programs.size(); ++k) {
    const double s = median(start[k]), c = median(cpu[k]);
    std::printf("%s | %.1f | %.2f | %.4f | %+.4f\n", programs[k].name.c_str(), s, base_start > 0 ? s / base_start : -1,
                c, c - base_cpu);
  }
  std::printf("first picture ms, each run:");
  for (size_t k = 0; k < programs.size(); ++k) {
    std::printf(" %s", programs[k].name.c_str());
    for (double s : start[k]) std::printf(" %.0f", s);
  }
  std::printf("\n");
  if (with_timeline) print_timeline(programs, steps);
  if (first_only) return 0;
  std::printf("\nidle, nothing to play | %% of a core | wake-ups per s\n--- | --- | ---\n");
  const char* idle_names[2] = {"VelorPlayer", "mpv --idle --force-window"};
  for (int k = 0; k < 2; ++k)
    std::printf("%s | %.2f | %.1f\n", idle_names[k], median(idle_cpu[k]), median(idle_wake[k]));
  return 0;
}
