// The command line a later start hands over: quoted, existing paths made
// absolute (the running instance has another current folder).
#include "services/single_instance.h"

#include "commons/text_convert.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace {

// The test's current folder for one scope.
class Scoped_Folder {
 public:
  explicit Scoped_Folder(const std::string& path) : old_(get_current_dir_name()) {
    if (chdir(path.c_str()) != 0) ADD_FAILURE() << path;
  }
  ~Scoped_Folder() {
    if (chdir(old_) != 0) ADD_FAILURE() << old_;
    free(old_);
  }

 private:
  char* old_;
};

TEST(SingleInstance, TheHandedOverLineQuotesEveryArgumentAndMakesExistingPathsAbsolute) {
  velor_test::Temp_Folder dir;
  std::ofstream(dir / "a b.mp4") << "x";
  Scoped_Folder here(dir.path());
  const std::u16string line = hand_over_command_line("/opt/velor/VelorPlayer",
                                                     {"a b.mp4", "", "-min", "missing.mp4", dir / "a b.mp4"},
                                                     dir.path() + "/");
  EXPECT_EQ(qel::utils::utf16_to_utf8(line), "\"/opt/velor/VelorPlayer\" \"" + dir / "a b.mp4" +
                                                 "\" \"-min\" \"missing.mp4\" \"" + dir / "a b.mp4" + "\"");
  EXPECT_EQ(absolute_if_existing("媒体.mp4", "/x"), "媒体.mp4") << "only what exists";
  EXPECT_EQ(absolute_if_existing("a b.mp4", "/elsewhere"), "/elsewhere/a b.mp4");
}

TEST(SingleInstance, OnlyTheWholeArgumentIsTheAutostartMarker) {
  EXPECT_TRUE(is_autorun_argument("/autorun"));
  for (const char* other : {"/home/me/autorun/film.mp4", "/autorun2", "/AUTORUN", "", "-autorun"})
    EXPECT_FALSE(is_autorun_argument(other)) << other;
}

}  // namespace
