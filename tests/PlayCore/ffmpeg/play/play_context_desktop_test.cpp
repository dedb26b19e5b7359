// Plays of clips without sound: they end well only where their pictures are
// shown, on the test display.
#include "PlayCore/ffmpeg/play/play_context.h"
#include "tests/PlayCore/ffmpeg/support/media_clips.h"
#include "tests/PlayCore/ffmpeg/support/recording_context.h"

#include <gtest/gtest.h>

using test_media::eventually;
using test_media::recording_context;

TEST(PlayContextDesktop, PlaysGeneratedMediaWithoutSoundToTheEnd) {
  for (const std::string& clip : {test_media::video_only(), test_media::mpeg2_dvdsub_ps()}) {
    zorvi::play_settings quiet;
    quiet.verbose = 0;
    recording_context ctx(quiet);
    ASSERT_EQ(ctx.open(clip, 0), 0) << clip;
    ASSERT_EQ(ctx.start(), 0) << clip;
    ASSERT_TRUE(eventually([&] { return ctx.close_requests() > 0; })) << clip;
    EXPECT_EQ(ctx.stop(), 0);
    EXPECT_EQ(ctx.error(), 0) << clip;
    EXPECT_EQ(ctx.texts().size(), 1u) << clip;  // the duration line
    EXPECT_EQ(ctx.demux.demux_state, zorvi::demux_end_of_input);
    EXPECT_GT(ctx.get_position(), 0.5) << clip;
  }
}
