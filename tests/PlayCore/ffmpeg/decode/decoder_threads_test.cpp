#include "PlayCore/ffmpeg/decode/decoder_threads.h"

#include <gtest/gtest.h>

namespace {

TEST(VideoDecoderThreads, FollowThePixelRateWithinTheMachine) {
  struct {
    int width, height;
    double fps;
    unsigned cores;
    int threads;
  } cases[] = {
      {1280, 720, 30, 8, 2},      // a small picture still gets a spare thread
      {1920, 1080, 30, 8, 2},     // exactly one thread's worth, plus the spare
      {1920, 1080, 60, 8, 3},
      {1920, 1080, 0, 8, 2},      // unknown rate counts as 30
      {3840, 2160, 30, 8, 5},
      {3840, 2160, 60, 8, 9},     // more than the machine: one per core plus one
      {7680, 4320, 120, 64, 16},  // libavcodec's own limit
      {3840, 2160, 30, 1, 2},     // one core: still two, as libavcodec's auto gives
      {0, 1080, 30, 8, 0},        // unknown size: libavcodec chooses
      {1920, 0, 30, 8, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zorvi::video_decoder_threads(c.width, c.height, c.fps, c.cores), c.threads)
        << c.width << "x" << c.height << "@" << c.fps << " on " << c.cores;
}

}  // namespace
