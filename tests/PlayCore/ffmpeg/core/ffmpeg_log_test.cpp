// FFmpeg's messages reach the logger as status records, cut at 40959 characters.
#include "PlayCore/ffmpeg/core/ffmpeg_log.h"
#include "commons/log_manager.h"

#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Both FFmpeg's log callback and the logger are process-wide, so each test sets them up and puts
// them back; otherwise later tests would log through this route.
class FfmpegLog : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    log().level_mask = 0xEE;
    log().targets = qel::common::LOG_MEMORY;
    // Prefixes are switched on here so that the exact texts expected below prove that FFmpeg's
    // messages go without them.
    log().prefix_flags = 0xB;
    zorvi::route_ffmpeg_log();
  }
  void TearDown() override {
    av_log_set_callback(av_log_default_callback);
    reset();
  }
  static qel::common::Log_Manager& log() {
    return *qel::common::Singleton<qel::common::Log_Manager>::instance();
  }
  static void reset() {
    log().level_mask = 0;
    log().targets = 0;
    log().prefix_flags = 0;
  }
  // What the ring gained since the last call.
  std::string fresh() {
    // Relies on the text only growing between calls: `seen_` is the length at the last call, and
    // what lies beyond it is new.
    std::string all = log().memory_text();
    std::string added = all.substr(seen_);
    seen_ = all.size();
    return added;
  }
  size_t seen_ = log().memory_text().size();
};

}  // namespace

TEST_F(FfmpegLog, InformationAndAboveAreKeptWithoutPrefix) {
  fresh();
  av_log(nullptr, AV_LOG_INFO, "Input #%d, matroska\n", 0);
  EXPECT_EQ(fresh(), "Input #0, matroska\n");
  av_log(nullptr, AV_LOG_ERROR, "bad packet\n");
  EXPECT_EQ(fresh(), "bad packet\n");
  av_log(nullptr, AV_LOG_VERBOSE, "verbose\n");
  // FFmpeg hands a custom callback messages of all levels, so these two are dropped on our side.
  av_log(nullptr, AV_LOG_DEBUG, "debug\n");
  EXPECT_EQ(fresh(), "");
}

TEST_F(FfmpegLog, LongMessagesAreCut) {
  fresh();
  std::string long_text(50000, 'a');
  av_log(nullptr, AV_LOG_WARNING, "%s", long_text.c_str());
  EXPECT_EQ(fresh().size(), static_cast<size_t>(zorvi::ffmpeg_log_max_chars));
}
