#pragma once
// A test of the front end: a temporary home for the child's folders, its
// environment with the chosen audio sink, and clips made in that home.
#include "tests/PlayCore/support/zorvi_runner.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace zorvi_test {

class front_end_test : public ::testing::Test {
 protected:
  std::vector<std::pair<std::string, std::string>> env(const std::string& sink) const {
    return {{"HOME", dir_.path()},
            {"XDG_CONFIG_HOME", dir_ / "config"},
            {"XDG_DATA_HOME", dir_ / "data"},
            {"VELOR_AUDIO_SINK", sink}};
  }
  std::string clip(const std::string& name, const std::string& args) {
    const std::string path = dir_ / name;
    EXPECT_TRUE(make_clip(path, args)) << name;
    return path;
  }
  // The bytes of a clip made as clip() makes it: what a fake server sends.
  std::string clip_bytes(const std::string& name, const std::string& args) { return file_bytes(clip(name, args)); }
  // The clip of the online plays: 6 s of a moving picture and a 1 kHz tone,
  // a key frame a second, its index in front.
  std::string online_clip() {
    return clip("clip.mp4",
                "-f lavfi -i testsrc2=size=320x240:rate=30 -f lavfi -i sine=frequency=1000:sample_rate=48000 -t 6 "
                "-c:v libx264 -g 30 -pix_fmt yuv420p -c:a aac -movflags +faststart");
  }
  // online_clip() cut into 2 s MP4 segments with their index in front, as
  // a delivery network serves them: their bytes.
  std::vector<std::string> online_segments() {
    const std::string cut = "ffmpeg -nostdin -v error -y -i \"" + online_clip() +
                            "\" -c copy -f segment -segment_time 2 -reset_timestamps 1 -segment_format mp4 "
                            "-segment_format_options movflags=+faststart \"" + (dir_ / "seg%d.mp4") + "\"";
    EXPECT_EQ(std::system(cut.c_str()), 0);
    std::vector<std::string> segments;
    for (int n = 0;; ++n) {
      const std::string path = dir_ / ("seg" + std::to_string(n) + ".mp4");
      if (!std::filesystem::exists(path)) break;
      segments.push_back(file_bytes(path));
    }
    return segments;
  }
  static std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  velor_test::Temp_Folder dir_;
};

}  // namespace zorvi_test
