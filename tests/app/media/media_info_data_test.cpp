// The current media record: a state change is reported once, and a reset
// keeps the path of the last item.
#include "app/media/media_info_data.h"

#include <gtest/gtest.h>

namespace {

TEST(MediaInfoData, StateChangesOnceAndResetKeepsThePath) {
  CMediaInfoData& media = CMediaInfoData::instance();
  EXPECT_EQ(&media, &CMediaInfoData::instance());
  media.path = "/media/片子.mkv";
  EXPECT_TRUE(media.SetState(CMediaInfoData::kPlaying));
  EXPECT_FALSE(media.SetState(CMediaInfoData::kPlaying));
  EXPECT_EQ(media.state, CMediaInfoData::kPlaying);
  EXPECT_TRUE(media.SetState(CMediaInfoData::kPaused));
  media.duration = 3723.04;
  media.position = 12;

  media.Reset();
  EXPECT_EQ(media.state, CMediaInfoData::kStopped);
  EXPECT_EQ(media.duration, 0.0);
  EXPECT_EQ(media.position, 0);
  EXPECT_EQ(media.path, "/media/片子.mkv");
  EXPECT_FALSE(media.SetState(CMediaInfoData::kStopped));
}

}  // namespace
