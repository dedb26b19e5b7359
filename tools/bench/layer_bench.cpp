// The floating layer's cost while a 1080p30 clip plays: the player's main
// window with its layer's bars kept up (the pointer moves over the video
// every half second, as a person's would) against the engine front end alone
// on the same clip, both windows 1280x720. CPU (user + system) per media
// second over 10 s, from 2 s after play began, and the pictures dropped
// (late by the render thread, early by the decoder) from the start of the
// play to the end of the measure.
//
// The player runs in this process (the drop counters are its own); the
// front end is a child process, its drops read from its status lines.
//
// usage: layer_bench CLIP_1080P [runs]   (DISPLAY and PULSE_SERVER of a
// private display and sound server; tools/bench/layer_bench.sh sets them up).
#include "app/frame/main_float_layer.h"
#include "app/frame/main_frame.h"
#include "app/frame/title_bar_panel.h"
#include "PlayCore/ffmpeg/core/stat_vars.h"
#include "PlayCore/play_core_model.h"
#include "tests/support/bin_dir.h"
#include "tools/bench/bench_display.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <regex>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using namespace velor_bench;

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kWarmMs = 2000, kMeasureMs = 10000;

using thread_times = std::map<std::string, double>;  // CPU seconds by thread name

// The CPU seconds of each of the process's threads, added up by thread name.
thread_times cpu_by_thread(pid_t pid) {
  thread_times times;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return times;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream f(tasks + "/" + entry->d_name + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), {});
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::stod(field);
      if (i == 15) stime = std::stod(field);
    }
    times[stat.substr(open + 1, close - open - 1)] += (utime + stime) / sysconf(_SC_CLK_TCK);
  }
  closedir(dir);
  return times;
}

// Per media second: what each thread name spent between `before` and `after`.
thread_times per_second(const thread_times& before, const thread_times& after, double seconds) {
  thread_times d;
  for (const auto& [name, t] : after) {
    const auto it = before.find(name);
    d[name] = (t - (it == before.end() ? 0 : it->second)) / seconds;
  }
  return d;
}

// The size of the largest of `top` and the windows under it (the engine's
// video window), "WxH".
std::string video_window_size(x_display& x, xcb_window_t top) {
  int best_w = 0, best_h = 0;
  if (auto* g = xcb_get_geometry_reply(x.c(), xcb_get_geometry(x.c(), top), nullptr)) {
    best_w = g->width, best_h = g->height;
    std::free(g);
  }
  std::vector<xcb_window_t> todo = {top};
  while (!todo.empty()) {
    const xcb_window_t w = todo.back();
    todo.pop_back();
    auto* tree = xcb_query_tree_reply(x.c(), xcb_query_tree(x.c(), w), nullptr);
    if (!tree) continue;
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      todo.push_back(kids[i]);
      if (auto* g = xcb_get_geometry_reply(x.c(), xcb_get_geometry(x.c(), kids[i]), nullptr)) {
        if (g->width * g->height > best_w * best_h) best_w = g->width, best_h = g->height;
        std::free(g);
      }
    }
    std::free(tree);
  }
  return std::to_string(best_w) + "x" + std::to_string(best_h);
}

struct result {
  double cpu = -1;  // CPU seconds per media second
  thread_times threads;  // the same by thread name
  double drops = -1;
  bool bars_up = true;  // the layer's bars were up all through the measure (player only)
  std::string video_size;  // the engine's video window at the end of the measure
};

// Runs the event loop for `ms` milliseconds, idle between events.
void run_events(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool wait_events(const std::function<bool()>& done, int ms) {
  const auto from = clock_type::now();
  while (!done() && ms_since(from) < ms) run_events(20);
  return done();
}

int dropped() { return zorvi::stat_vars::instance()->counter_a + zorvi::stat_vars::instance()->counter_b; }

result player_run(const QString& clip) {
  result r;
  CVLMainFrame frame;
  frame.setGeometry(100, 100, kWidth, kHeight);
  frame.show();
  run_events(300);
  const int drops0 = dropped();
  frame.PlayFile(clip);
  if (!wait_events([] { return CVLPlayCoreModel::instance().GetPlayState() == 1; }, 10000)) return r;

  // The pointer wanders a few pixels around the centre: the bars stay up.
  const QPoint centre = frame.mapToGlobal(frame.rect().center());
  int step = 0;
  QTimer wander;
  QObject::connect(&wander, &QTimer::timeout, [&] {
    QCursor::setPos(centre + QPoint(step % 2 ? 6 : -6, 0));
    ++step;
    const CVLTitleBarPanel* bar = g_pMainFloatLayer ? g_pMainFloatLayer->TitleBar() : nullptr;
    if (step > kWarmMs / 500 && !(bar && bar->isVisible())) r.bars_up = false;
  });
  wander.start(500);
  run_events(kWarmMs);
  const double cpu0 = cpu_seconds(getpid());
  const thread_times threads0 = cpu_by_thread(getpid());
  const auto from = clock_type::now();
  run_events(kMeasureMs);
  const double seconds = ms_since(from) / 1000.0;
  r.cpu = (cpu_seconds(getpid()) - cpu0) / seconds;
  r.threads = per_second(threads0, cpu_by_thread(getpid()), seconds);
  {
    x_display x;
    r.video_size = video_window_size(x, static_cast<xcb_window_t>(frame.winId()));
  }
  r.drops = dropped() - drops0;
  wander.stop();
  frame.StopPlay();
  wait_events([] { return CVLPlayCoreModel::instance().GetPlayState() == 0; }, 5000);
  return r;
}

// The last "fd=N" of the front end's status lines.
double front_end_drops(const std::string& path) {
  std::ifstream f(path);
  std::string text((std::istreambuf_iterator<char>(f)), {});
  static const std::regex fd("fd=\\s*(\\d+)");
  double drops = -1;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), fd); it != std::sregex_iterator(); ++it)
    drops = std::stod((*it)[1]);
  return drops;
}

result front_end_run(const std::string& clip, const std::string& out) {
  result r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string bin = velor_test::bin_dir() + "/VelorZorvi";
  std::vector<char*> args = {const_cast<char*>(bin.c_str()), const_cast<char*>(clip.c_str()), nullptr};
  pid_t pid = -1;
  const bool spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!spawned) return r;

  x_display x;
  const auto started = clock_type::now();
  xcb_window_t w = 0;
  while (!w && ms_since(started) < 10000) {
    w = x.find("VLPlayVideoWnd");
    if (!w) std::this_thread::sleep_for(1ms);
  }
  // Sized after its first picture: the front end sizes its window to the
  // video when it opens.
  if (w && wait_for_pixel(x, w, started, [](int l) { return l > 0; }) >= 0) {
    const uint32_t size[] = {kWidth, kHeight};
    xcb_configure_window(x.c(), w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    x.sync();
    {
      std::this_thread::sleep_for(std::chrono::milliseconds(kWarmMs));
      const double cpu0 = cpu_seconds(pid);
      const thread_times threads0 = cpu_by_thread(pid);
      const auto from = clock_type::now();
      std::this_thread::sleep_for(std::chrono::milliseconds(kMeasureMs));
      const double seconds = ms_since(from) / 1000.0;
      r.cpu = (cpu_seconds(pid) - cpu0) / seconds;
      r.threads = per_second(threads0, cpu_by_thread(pid), seconds);
      r.video_size = video_window_size(x, w);
    }
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  r.drops = front_end_drops(out);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  // As VelorPlayer starts.
  if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: layer_bench CLIP_1080P [runs]\n");
    return 2;
  }
  const std::string clip = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string out = clip + ".front_end.out";
  std::vector<double> player_cpu, player_drops, front_cpu, front_drops;
  std::vector<result> player_runs, front_runs;
  bool bars_up = true;
  for (int i = 0; i < runs; ++i) {
    const result p = player_run(QString::fromStdString(clip));
    player_cpu.push_back(p.cpu);
    player_drops.push_back(p.drops);
    bars_up = bars_up && p.bars_up;
    player_runs.push_back(p);
    const result f = front_end_run(clip, out);
    front_runs.push_back(f);
    front_cpu.push_back(f.cpu);
    front_drops.push_back(f.drops);
  }
  CVLPlayCoreModel::instance().RequestStop();

  const double base = median(front_cpu);
  std::printf("%d run(s) each, medians; CPU over %d s of 1080p30 in a %dx%d window\n\n", runs, kMeasureMs / 1000,
              kWidth, kHeight);
  std::printf("program | CPU s per media s | vs VelorZorvi | dropped pictures (max) | video window\n--- | --- | --- | --- | ---\n");
  const auto max_of = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
  std::printf("VelorPlayer, layer's bars up%s | %.4f | %.2f | %.0f | %s\n", bars_up ? "" : " (NOT all through)",
              median(player_cpu), base > 0 ? median(player_cpu) / base : -1, max_of(player_drops),
              player_runs.back().video_size.c_str());
  std::printf("VelorZorvi | %.4f | 1.00 | %.0f | %s\n", base, max_of(front_drops), front_runs.back().video_size.c_str());

  // Where the time goes: the median run's threads, by name.
  const auto median_run = [](std::vector<result> v) {
    std::sort(v.begin(), v.end(), [](const result& a, const result& b) { return a.cpu < b.cpu; });
    return v[v.size() / 2];
  };
  const thread_times p = median_run(player_runs).threads, f = median_run(front_runs).threads;
  std::map<std::string, std::pair<double, double>> rows;
  for (const auto& [name, t] : p) rows[name == "layer_bench" ? "(main)" : name].first += t;
  for (const auto& [name, t] : f) rows[name == "VelorZorvi" ? "(main)" : name].second += t;
  std::printf("\nthread | VelorPlayer CPU s per media s | VelorZorvi\n--- | --- | ---\n");
  for (const auto& [name, t] : rows)
    if (t.first >= 0.001 || t.second >= 0.001) std::printf("%s | %.4f | %.4f\n", name.c_str(), t.first, t.second);
  return 0;
}
