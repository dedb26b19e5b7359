// CPU cost of showing one 1920x1080 YUV420P picture scaled into a 1280x720
// window through the "direct3d" output (and "wingdi" for comparison).
// usage: video_out_bench [frames] [X server pid] [output name]
// Needs DISPLAY; the X server's share is read from /proc when its pid is given.
#include "PlayCore/ffmpeg/output/video_out.h"
#include "platform/ximage/x_image.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Times drawing steps on one shared test picture: main opens a bare window, fills the picture,
// then measures a hand-written scale-and-put baseline before the named outputs, so their client
// CPU can be printed as a ratio to it. Both paths hand a step callback to measure, which warms it
// up, runs it for the given frames and divides the CPU time spent by their number. Client time
// covers all threads of this process, while the server's share is read from /proc and stays -1
// without a pid. The same picture is altered in place by each run and is freed only after the
// last.
double process_cpu_ms() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// utime + stime of another process in milliseconds; -1 when unreadable.
double other_cpu_ms(long pid) {
  if (pid <= 0) return -1;
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(f, line)) return -1;
  // The command name sits in parentheses and may itself hold spaces or parentheses, so parsing
  // starts after the last one.
  std::istringstream in(line.substr(line.rfind(')') + 2));
  std::string field;
  unsigned long utime = 0, stime = 0;
  // The first field left is number 3, the process state, so i matches the numbering of the stat
  // line, where utime is 14 and stime 15.
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::stoul(field);
    if (i == 15) stime = std::stoul(field);
  }
  // The counts are in clock ticks: at 100 ticks a second, 250 ticks give 2500 ms.
  return (utime + stime) * 1000.0 / sysconf(_SC_CLK_TCK);
}

struct window {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  xcb_window_t id = 0;
  window(int w, int h) {
    // With no connection id stays 0, which main takes as no display.
    if (xcb_connection_has_error(c)) return;
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    id = xcb_generate_id(c);
    // Values follow the order of the mask bits: background pixel 0, then override-redirect 1,
    // which keeps a window manager from resizing or framing the window.
    uint32_t v[] = {0, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id, s->root, 0, 0, w, h, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, v);
    xcb_map_window(c, id);
    // Waiting for a reply makes sure the server has handled the create and map requests before
    // anything draws into the window.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }
  ~window() { xcb_disconnect(c); }
};

struct figures {
  double client = 0;  // ms CPU per frame
  double server = -1;
  double fps = 0;
};

void print(const char* name, const figures& f) {
  std::printf("%-9s client %.2f ms CPU/frame", name, f.client);
  if (f.server >= 0) std::printf(", X server %.2f ms/frame", f.server);
  std::printf(", %.0f frames/s\n", f.fps);
}

template <typename Step>
figures measure(int frames, long server_pid, zorvi::VideoPicture& pic, Step step) {
  for (int i = 0; i < 10; ++i) step();  // warm-up: scaler tables, first put
  const double c0 = process_cpu_ms(), s0 = other_cpu_ms(server_pid);
  const auto w0 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    // Flips bits of one luma byte per frame, at offsets 0, 7919, 15838 and so on, wrapped to the
    // plane's size.
    pic.data[0][(i * 7919) % (pic.linesize[0] * pic.height)] ^= 0x55;  // a changing picture
    step();
  }
  const double wall =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
  figures f;
  f.client = (process_cpu_ms() - c0) / frames;
  const double s1 = other_cpu_ms(server_pid);
  // Needs both readings, as the server may have gone during the run.
  if (s0 >= 0 && s1 >= 0) f.server = (s1 - s0) / frames;
  f.fps = frames * 1000.0 / wall;
  return f;
}

// The least any output can do: one bilinear swscale from the picture into
// shared memory and one put.
figures baseline(int frames, long server_pid, zorvi::VideoPicture& pic, uint64_t win) {
  auto image = platform::x_image::create(platform::x_draw_connection(), 1280, 720);
  SwsContext* sws = sws_getContext(pic.width, pic.height, AV_PIX_FMT_YUV420P, 1280, 720,
                                   AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!image || !sws) return {};
  figures f = measure(frames, server_pid, pic, [&] {
    // BGR0 is a single packed plane, so the other entries stay null and zero.
    uint8_t* out[4] = {image->bits()};
    int strides[4] = {image->pitch()};
    sws_scale(sws, pic.data, pic.linesize, 0, pic.height, out, strides);
    image->put(win, 0, 0, 1280, 720, 0, 0);
  });
  sws_freeContext(sws);
  return f;
}

figures run(const char* name, int frames, long server_pid, zorvi::VideoPicture& pic, uint64_t win) {
  std::unique_ptr<zorvi::video_out> vo = zorvi::create_video_out(name);
  // The order matters: the window is bound first, then the format is checked, then the size is
  // set, and the first failure stops the chain.
  if (!vo || vo->preinit(win) != 0 || !vo->query_format(pic.format) ||
      vo->config(pic.width, pic.height, 0, 0) != 0) {
    std::printf("%-9s could not be set up\n", name);
    return {};
  }
  figures f = measure(frames, server_pid, pic, [&] {
    vo->render_frame(&pic);
    vo->flip_page();
  });
  print(name, f);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
  const long server_pid = argc > 2 ? std::atol(argv[2]) : 0;
  window win(1280, 720);
  if (!win.id) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  zorvi::VideoPicture pic;
  pic.format = AV_PIX_FMT_YUV420P;
  pic.width = 1920;
  pic.height = 1080;
  pic.sar_num = pic.sar_den = 1;
  if (av_image_alloc(pic.data, pic.linesize, 1920, 1080, AV_PIX_FMT_YUV420P, 16) < 0) return 1;
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x) pic.data[0][y * pic.linesize[0] + x] = (x + y) & 255;
  for (int p = 1; p < 3; ++p)
    for (int y = 0; y < 540; ++y)
      for (int x = 0; x < 960; ++x) pic.data[p][y * pic.linesize[p] + x] = (p * 60 + x / 4) & 255;

  std::printf("1920x1080 YUV420P into a 1280x720 window, %d frames\n", frames);
  const std::string only = argc > 3 ? argv[3] : "";
  const figures base = baseline(frames, server_pid, pic, win.id);
  print("baseline", base);
  if (only.empty() || only == "direct3d") {
    const figures d3d = run("direct3d", frames, server_pid, pic, win.id);
    std::printf("direct3d / baseline client CPU = %.2f; direct3d client CPU / 3 ms budget = %.2f\n",
                d3d.client / base.client, d3d.client / 3.0);
  }
  if (only.empty() || only == "wingdi") {
    // Runs about a fifth of the frames, 61 for 300, and at least one for small counts; figures are
    // per frame, so they still compare.
    const figures gdi = run("wingdi", frames / 5 + 1, server_pid, pic, win.id);
    std::printf("wingdi / baseline client CPU = %.2f\n", gdi.client / base.client);
  }
  // The three planes share one allocation that starts at data[0], so this frees them all.
  av_freep(&pic.data[0]);
  return 0;
}
