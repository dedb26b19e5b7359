// The sound path's cost and its play cursor's accuracy.
// usage: sound_bench [seconds] -- the sink comes from VELOR_AUDIO_SINK
// (pulse needs PULSE_SERVER; see tools/testenv/start-pulse-null.sh).
//  1. CPU: the "dsound" output fed like the audio render thread (48 kHz
//     stereo, 16-bit, writes every 10 ms): process CPU time per wall second.
//  2. Cursor: a looping one-second buffer plays for the given time; the play
//     cursor, read every millisecond and unwrapped, against the wall clock.
#include "PlayCore/ffmpeg/output/audio_out.h"
#include "platform/sound/dsound.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <utility>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

double process_cpu_s() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

double seconds_since(clock_type::time_point t) {
  return std::chrono::duration<double>(clock_type::now() - t).count();
}

int measure_cpu(double seconds) {
  const int rate = 48000, channels = 2;
  std::vector<int16_t> tone(static_cast<size_t>(rate) * channels);
  for (int i = 0; i < rate; ++i)
    tone[2 * i] = tone[2 * i + 1] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 1000 * i / rate));
  std::unique_ptr<zorvi::audio_out> out = zorvi::create_audio_out("dsound");
  if (out->init(rate, channels, AV_SAMPLE_FMT_S16, 0) != 0) {
    std::fprintf(stderr, "the output did not open\n");
    return 1;
  }
  const size_t bytes = tone.size() * 2;
  size_t at = 0;
  const unsigned char* data = reinterpret_cast<const unsigned char*>(tone.data());
  double cpu0 = process_cpu_s();
  auto t0 = clock_type::now();
  while (seconds_since(t0) < seconds) {
    int space = out->get_space();
    while (space > 0) {
      int n = std::min<int>(space, static_cast<int>(bytes - at));
      n = out->play(const_cast<unsigned char*>(data + at), n, 0);
      if (n <= 0) break;
      at = (at + n) % bytes;
      space -= n;
    }
    if (out->get_space() == 0) out->resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  double cpu = process_cpu_s() - cpu0;
  double wall = seconds_since(t0);
  std::printf("cpu: %.3f s of CPU over %.3f s of sound: %.3f %% of one core (48 kHz stereo s16)\n", cpu,
              wall, 100.0 * cpu / wall);
  return 0;
}

int measure_cursor(double seconds) {
  platform::dsound_library lib;
  std::unique_ptr<platform::dsound_device> device;
  if (!platform::dsound_load(lib) || lib.create(nullptr, device) != platform::ds_ok) return 1;
  platform::wave_format f;
  f.format_tag = platform::wave_format_pcm;
  f.channels = 2;
  f.samples_per_sec = 48000;
  f.bits_per_sample = 16;
  f.block_align = 4;
  f.avg_bytes_per_sec = 192000;
  platform::dsound_buffer_desc desc;
  desc.buffer_bytes = f.avg_bytes_per_sec;
  desc.format = &f;
  std::unique_ptr<platform::dsound_buffer> buf;
  if (device->create_sound_buffer(desc, buf) != platform::ds_ok) {
    std::fprintf(stderr, "the buffer did not open\n");
    return 1;
  }
  buf->play(0, 0, platform::dsbplay_looping);
  // Wait for the first movement: the device's start-up latency is not drift.
  uint32_t last = 0;
  auto give_up = clock_type::now() + std::chrono::seconds(5);
  while (last == 0 && clock_type::now() < give_up) {
    buf->get_current_position(&last, nullptr);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // And let it settle: the first moments of a stream are the server's.
  auto settle = clock_type::now() + std::chrono::seconds(1);
  uint64_t travelled = last;
  while (clock_type::now() < settle) {
    uint32_t play = 0;
    buf->get_current_position(&play, nullptr);
    travelled += (play + desc.buffer_bytes - last) % desc.buffer_bytes;
    last = play;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const uint64_t start = travelled;
  auto t0 = clock_type::now();
  int next_report = 1;
  double first_offset = -1, lo = 1e9, hi = -1e9;
  std::vector<std::pair<double, double>> samples;  // wall, offset
  bool backwards = false, partial = false;
  while (seconds_since(t0) < seconds) {
    uint32_t play = 0;
    buf->get_current_position(&play, nullptr);
    uint32_t step = (play + desc.buffer_bytes - last) % desc.buffer_bytes;
    if (step > desc.buffer_bytes / 2) backwards = true;
    if (play % f.block_align) partial = true;
    travelled += step;
    last = play;
    double offset = (travelled - start) / double(f.avg_bytes_per_sec) - seconds_since(t0);
    if (first_offset < 0) first_offset = offset;
    if (seconds_since(t0) >= next_report) {
      std::printf("  %2d s: %+.3f ms\n", next_report, (offset - first_offset) * 1e3);
      ++next_report;
    }
    samples.emplace_back(seconds_since(t0), offset - first_offset);
    lo = std::min(lo, offset - first_offset);
    hi = std::max(hi, offset - first_offset);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::printf("cursor over %.1f s: deviation from the wall clock %+.3f .. %+.3f ms; backwards: %s; "
              "partial frames: %s\n",
              seconds, lo * 1e3, hi * 1e3, backwards ? "yes" : "no", partial ? "yes" : "no");
  // The device's own clock may run a little fast or slow against the wall
  // clock: the spread around the best straight line is the cursor's own error.
  double n = samples.size(), sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const auto& s : samples) {
    sx += s.first;
    sy += s.second;
    sxx += s.first * s.first;
    sxy += s.first * s.second;
  }
  double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx), icpt = (sy - slope * sx) / n, worst = 0;
  for (const auto& s : samples) worst = std::max(worst, std::fabs(s.second - (icpt + slope * s.first)));
  std::printf("device clock against the wall clock: %+.1f ppm; cursor around the device clock: within %.3f ms\n",
              slope * 1e6, worst * 1e3);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const char* sink = std::getenv("VELOR_AUDIO_SINK");
  std::printf("sink: %s\n", sink && *sink ? sink : "(first that works)");
  if (int rc = measure_cpu(seconds)) return rc;
  return measure_cursor(seconds);
}
