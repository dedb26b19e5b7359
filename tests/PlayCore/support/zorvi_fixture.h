#pragma once
// A test of the front end: a temporary home for the child's folders, its
// environment with the chosen audio sink, and clips made in that home.
#include "tests/PlayCore/support/zorvi_runner.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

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

  velor_test::Temp_Folder dir_;
};

}  // namespace zorvi_test
