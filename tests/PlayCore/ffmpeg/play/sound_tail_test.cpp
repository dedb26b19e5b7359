// The tail of an ended play's sound, which the next play's first sound waits for.
#include "PlayCore/ffmpeg/play/sound_tail.h"

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using zorvi::sound_tail;

TEST(SoundTail, PlaysWhileHeldAndAtMostItsGraceBeyondItsExpectedEnd) {
  sound_tail tail;
  const auto now = sound_tail::clock::now();
  EXPECT_FALSE(tail.playing(now));
  {
    sound_tail::holder held(tail, 200ms);
    EXPECT_TRUE(tail.playing(now));
    EXPECT_TRUE(tail.playing(now + 200ms + sound_tail::grace - 10ms));
    // An output that stopped playing its tail holds no one up for ever.
    EXPECT_FALSE(tail.playing(now + 200ms + sound_tail::grace + 10ms));
    {
      // A second tail: the later expected end counts, and both must end.
      sound_tail::holder later(tail, 2s);
      EXPECT_TRUE(tail.playing(now + 1s + sound_tail::grace));
    }
    EXPECT_TRUE(tail.playing(now));
  }
  EXPECT_FALSE(tail.playing(now));
  // A tail after one that ended has its own end.
  sound_tail::holder again(tail, 0ms);
  EXPECT_TRUE(tail.playing(sound_tail::clock::now()));
  EXPECT_FALSE(tail.playing(sound_tail::clock::now() + sound_tail::grace + 10ms));
}
