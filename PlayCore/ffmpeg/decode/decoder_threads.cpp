#include "PlayCore/ffmpeg/decode/decoder_threads.h"

#include <algorithm>
#include <cmath>

namespace zorvi {
namespace {

// Pixels per second one thread is counted to decode: 1080p at 30 pictures a
// second, several times below what one core of an ordinary desktop does
// with H.264 at common rates, so slower machines and heavier streams keep up.
constexpr double pixels_per_thread = 1920.0 * 1080.0 * 30.0;
constexpr int max_threads = 16;

}  // namespace

int video_decoder_threads(int width, int height, double fps, unsigned cores) {
  if (width <= 0 || height <= 0) return 0;
  if (!(fps > 0.0)) fps = 30.0;
  const double rate = static_cast<double>(width) * height * fps;
  const double needed = std::ceil(rate / pixels_per_thread) + 1.0;
  const int limit = std::min(max_threads, static_cast<int>(std::max(cores, 1u)) + 1);
  return static_cast<int>(std::clamp(needed, 2.0, static_cast<double>(std::max(limit, 2))));
}

}  // namespace zorvi
