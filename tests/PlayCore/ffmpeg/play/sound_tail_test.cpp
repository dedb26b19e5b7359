// The tail of an ended play's sound: offered to the next play, which takes
// its output over or waits until it was heard.
#include "PlayCore/ffmpeg/play/sound_tail.h"

#include "PlayCore/ffmpeg/output/audio_out_dsound.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using zorvi::sound_tail;

namespace {

const sound_tail::format stereo_48k{48000, 2, 1};

std::shared_ptr<zorvi::audio_out> an_output() { return zorvi::create_audio_out("dsound"); }

}  // namespace

TEST(SoundTail, TheNextPlayTakesAnOutputOfItsFormatOnceElseWaitsUntilTheTailWasHeard) {
  sound_tail tail;
  EXPECT_FALSE(tail.playing(sound_tail::clock::now()));
  EXPECT_EQ(tail.take(stereo_48k), nullptr);
  const auto out = an_output();
  {
    sound_tail::offer offered(tail, out, stereo_48k, 200ms);
    const auto now = sound_tail::clock::now();
    EXPECT_TRUE(tail.playing(now));
    // An output that stopped playing its tail holds no one up for ever.
    EXPECT_FALSE(tail.playing(now + 200ms + sound_tail::grace + 10ms));
    EXPECT_EQ(tail.take({44100, 2, 1}), nullptr) << "another rate";
    EXPECT_EQ(tail.take({48000, 1, 1}), nullptr) << "other channels";
    EXPECT_EQ(tail.take(stereo_48k), out);
    // Taken over: the ended play leaves it alone, the next play waits for nothing.
    EXPECT_TRUE(offered.taken());
    EXPECT_FALSE(offered.withdraw());
    EXPECT_FALSE(tail.playing(now));
    EXPECT_EQ(tail.take(stereo_48k), nullptr) << "taken twice";
  }
  {
    // Heard out first: withdrawn, the output is the ended play's to close.
    sound_tail::offer offered(tail, out, stereo_48k, 100ms);
    EXPECT_TRUE(offered.withdraw());
    EXPECT_EQ(tail.take(stereo_48k), nullptr);
    EXPECT_FALSE(offered.taken());
    EXPECT_TRUE(tail.playing(sound_tail::clock::now())) << "still heard until the offer ends";
  }
  EXPECT_FALSE(tail.playing(sound_tail::clock::now()));
  {
    // A later offer replaces an earlier one that was not taken.
    sound_tail::offer first(tail, an_output(), stereo_48k, 100ms);
    sound_tail::offer second(tail, out, stereo_48k, 2s);
    EXPECT_EQ(tail.take(stereo_48k), out);
    EXPECT_FALSE(first.taken());
    EXPECT_TRUE(first.withdraw());
    EXPECT_TRUE(tail.playing(sound_tail::clock::now() + 1s)) << "the first still plays, to the later end";
  }
  EXPECT_FALSE(tail.playing(sound_tail::clock::now()));
}
