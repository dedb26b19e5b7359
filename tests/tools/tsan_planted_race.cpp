// A data race planted in a callback of ours that a library calls on its own
// thread or below its own frames: FFmpeg's byte-reading callback, PulseAudio's
// main-loop timer. ThreadSanitizer must report it however the libraries are
// suppressed (tools/sanitize/tsan_suppressions.txt).
// usage: tsan_planted_race ffmpeg|pulse
extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

// Written by two threads with nothing between them; outside the file's own
// namespace, so that the compiler keeps the writes.
int planted;

namespace {

std::atomic<bool> called{false};

__attribute__((noinline)) void planted_write_in_callback() { planted = 1; }
__attribute__((noinline)) void planted_write_on_main_thread() { planted = 2; }

int read_bytes(void*, uint8_t*, int) {
  planted_write_in_callback();
  called = true;
  return AVERROR_EOF;
}

void on_timer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void*) {
  planted_write_in_callback();
  called = true;
}

// A thread of ours reads through libavformat, which calls read_bytes.
void race_under_ffmpeg() {
  std::thread reader([] {
    auto* buffer = static_cast<unsigned char*>(av_malloc(4096));
    AVIOContext* io = avio_alloc_context(buffer, 4096, 0, nullptr, read_bytes, nullptr, nullptr);
    unsigned char out[16];
    avio_read(io, out, sizeof out);
    av_freep(&io->buffer);
    avio_context_free(&io);
  });
  planted_write_on_main_thread();
  reader.join();
}

// PulseAudio's own thread runs on_timer; the main thread writes after it
// released the main loop's lock, so no lock orders the two writes.
void race_under_pulse() {
  pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
  pa_threaded_mainloop_start(loop);
  pa_threaded_mainloop_lock(loop);
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
  struct timeval when;
  pa_timeval_add(pa_gettimeofday(&when), 20000);
  api->time_new(api, &when, on_timer, nullptr);
  pa_threaded_mainloop_unlock(loop);
  planted_write_on_main_thread();
  while (!called) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  pa_threaded_mainloop_stop(loop);
  pa_threaded_mainloop_free(loop);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "ffmpeg") == 0) {
    race_under_ffmpeg();
  } else if (argc == 2 && std::strcmp(argv[1], "pulse") == 0) {
    race_under_pulse();
  } else {
    std::fprintf(stderr, "usage: %s ffmpeg|pulse\n", argv[0]);
    return 2;
  }
  return called ? 0 : 1;
}
