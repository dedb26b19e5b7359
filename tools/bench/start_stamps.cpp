// Preloaded into a program (LD_PRELOAD) by host_bench's "timeline" mode: it
// writes when the program first reaches each step of its start, seen at the
// library calls that make the step, so the same steps are timed in the player
// and in the engine front end without touching either.
//
// VELOR_STAMPS_FILE: where the lines go ("step<TAB>ms"); VELOR_STAMPS_T0: the
// launcher's steady-clock time of the start, in ns (the ms count from it);
// VELOR_STAMPS_CLIP: the played file's path (its first open is a step).
#include "tools/bench/start_steps.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

using namespace velor_bench;
std::atomic<bool> g_seen[step_count];

double ms_now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  const char* t0 = std::getenv("VELOR_STAMPS_T0");
  const double start_ns = t0 ? std::strtod(t0, nullptr) : 0;
  return (t.tv_sec * 1e9 + t.tv_nsec - start_ns) / 1e6;
}

// Only the first time a step is reached counts.
void stamp(start_step s) {
  if (g_seen[s].exchange(true)) return;
  const char* path = std::getenv("VELOR_STAMPS_FILE");
  if (!path) return;
  char line[64];
  const int n = std::snprintf(line, sizeof line, "%s\t%.2f\n", kStartSteps[s], ms_now());
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const ssize_t written = ::write(fd, line, n);
  (void)written;  // a step lost is a step shown as missing
  ::close(fd);
}

// The program's own start is timed, not that of a helper it starts.
__attribute__((constructor)) void leave_children_alone() { unsetenv("LD_PRELOAD"); }

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void note_open(const char* path) {
  const char* clip = std::getenv("VELOR_STAMPS_CLIP");
  if (clip && path && std::strcmp(path, clip) == 0) stamp(step_file);
}

// The mode argument, there only when the call may create the file.
mode_t mode_argument(int flags, va_list ap) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(ap, mode_t) : 0;
}

using main_fn = int (*)(int, char**, char**);
main_fn g_main = nullptr;
int stamped_main(int argc, char** argv, char** env) {
  stamp(step_main);
  return g_main(argc, argv, env);
}

struct xcb_cookie {
  unsigned int sequence;
};

}  // namespace

extern "C" {

int __libc_start_main(main_fn main, int argc, char** argv, void (*init)(), void (*fini)(), void (*rtld_fini)(),
                      void* stack_end) {
  using start_fn = int (*)(main_fn, int, char**, void (*)(), void (*)(), void (*)(), void*);
  g_main = main;
  return next<start_fn>("__libc_start_main")(stamped_main, argc, argv, init, fini, rtld_fini, stack_end);
}

// QApplication::QApplication(int&, char**, int): the toolkit is up when it returns.
void _ZN12QApplicationC1ERiPPci(void* self, int* argc, char** argv, int flags) {
  using ctor_fn = void (*)(void*, int*, char**, int);
  next<ctor_fn>("_ZN12QApplicationC1ERiPPci")(self, argc, argv, flags);
  stamp(step_toolkit);
}

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_argument(flags, ap);
  va_end(ap);
  const int fd = next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
  if (fd >= 0) note_open(path);
  return fd;
}

int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int openat(int dir, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_argument(flags, ap);
  va_end(ap);
  const int fd = next<int (*)(int, const char*, int, ...)>("openat")(dir, path, flags, mode);
  if (fd >= 0) note_open(path);
  return fd;
}

int pa_stream_connect_playback(void* s, const char* dev, const void* attr, int flags, const void* volume,
                               void* sync) {
  stamp(step_sound_stream);
  using fn = int (*)(void*, const char*, const void*, int, const void*, void*);
  return next<fn>("pa_stream_connect_playback")(s, dev, attr, flags, volume, sync);
}

void* pa_stream_cork(void* s, int b, void* cb, void* userdata) {
  if (!b) stamp(step_sound_start);
  return next<void* (*)(void*, int, void*, void*)>("pa_stream_cork")(s, b, cb, userdata);
}

// The engine's video output puts its pictures with the checked calls (the
// toolkit's own drawing uses the unchecked ones).
xcb_cookie xcb_shm_put_image_checked(void* c, uint32_t drawable, uint32_t gc, uint16_t total_width,
                                     uint16_t total_height, uint16_t src_x, uint16_t src_y, uint16_t src_width,
                                     uint16_t src_height, int16_t dst_x, int16_t dst_y, uint8_t depth, uint8_t format,
                                     uint8_t send_event, uint32_t shmseg, uint32_t offset) {
  stamp(step_picture);
  using fn = xcb_cookie (*)(void*, uint32_t, uint32_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                            int16_t, int16_t, uint8_t, uint8_t, uint8_t, uint32_t, uint32_t);
  return next<fn>("xcb_shm_put_image_checked")(c, drawable, gc, total_width, total_height, src_x, src_y, src_width,
                                               src_height, dst_x, dst_y, depth, format, send_event, shmseg, offset);
}

xcb_cookie xcb_put_image_checked(void* c, uint8_t format, uint32_t drawable, uint32_t gc, uint16_t width,
                                 uint16_t height, int16_t dst_x, int16_t dst_y, uint8_t left_pad, uint8_t depth,
                                 uint32_t data_len, const uint8_t* data) {
  stamp(step_picture);
  using fn = xcb_cookie (*)(void*, uint8_t, uint32_t, uint32_t, uint16_t, uint16_t, int16_t, int16_t, uint8_t,
                            uint8_t, uint32_t, const uint8_t*);
  return next<fn>("xcb_put_image_checked")(c, format, drawable, gc, width, height, dst_x, dst_y, left_pad, depth,
                                           data_len, data);
}

}  // extern "C"
