#pragma once
// What the benchmarks read from outside, as a person sees the players: windows
// found by name, the centre pixel of a window, a process's CPU time.
#include "tests/support/x_client.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velor_bench {

using clock_type = std::chrono::steady_clock;
using namespace std::chrono_literals;

double ms_since(clock_type::time_point t) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

// The display as the bench sees it: windows by name, pixels, keys.
class x_display : public velor_test::x_client {
 public:
  // A top-level window whose name is `name`, or 0.
  xcb_window_t find(const std::string& name) {
    xcb_window_t found = 0;
    auto* tree = xcb_query_tree_reply(c(), xcb_query_tree(c(), root()), nullptr);
    if (!tree) return 0;
    xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
      if (property_text(kids[i], net_wm_name_) == name || property_text(kids[i], XCB_ATOM_WM_NAME) == name)
        found = kids[i];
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
  // Qt writes a title outside Latin-1 as compound text in WM_NAME; this one is UTF-8.
  const xcb_atom_t net_wm_name_ = atom("_NET_WM_NAME");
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

double median(std::vector<double> v) {
  v.erase(std::remove_if(v.begin(), v.end(), [](double d) { return d < 0; }), v.end());
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace velor_bench
