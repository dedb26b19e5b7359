// The command line a later start hands over: quoted, existing paths made
// absolute (the running instance has another current folder).
#include "services/single_instance.h"

#include "services/command_line_text.h"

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

// Every name a file can have comes back whole from the line: quotes,
// backslashes before them or at the end, blanks and tabs, bytes that are not
// UTF-8, and names far longer than a Windows path.
TEST(SingleInstance, EveryNameReadsBackWholeFromTheLine) {
  const std::vector<std::string> names = {
      "/m/plain.mp4", "/m/a b\tc.mp4", "/m/clip\".mp4", "/m/\"", "/m/\\\"x\\", "/m/ends in\\",
      "/m/\\\\server", "/m/\xB2\xE2\xCA\xD4.mp4", "/m/播放 \"1\".mkv", "-min", "/" + std::string(3000, 'n') + ".mp4",
      "/" + std::string(1000, '\\') + "\"" + std::string(1000, '"'),
  };
  std::u16string line = quote_command_line_argument("/opt/velor/Velor\"Player");
  for (const std::string& name : names) line += u" " + quote_command_line_argument(name);
  const std::vector<std::u16string> back = split_command_line(line);
  ASSERT_EQ(back.size(), names.size() + 1);
  EXPECT_EQ(back[0], u"/opt/velor/Velor\"Player");
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(qel::utils::utf16_escaped_to_utf8(back[i + 1].data(), back[i + 1].size()), names[i]) << i;

  // The Windows rules read other lines the same way.
  const auto split = [](const std::u16string& text) { return split_command_line(text); };
  EXPECT_EQ(split(u"  a\t\"b c\"d  \"\" e\\\\\"f g\" "),
            (std::vector<std::u16string>{u"a", u"b cd", u"", u"e\\f g"}));
  EXPECT_EQ(split(u"\"open to the end"), (std::vector<std::u16string>{u"open to the end"}));
  EXPECT_TRUE(split(u" \t ").empty());
}
TEST(SingleInstance, OnlyTheWholeArgumentIsTheAutostartMarker) {
  EXPECT_TRUE(is_autorun_argument("/autorun"));
  for (const char* other : {"/home/me/autorun/film.mp4", "/autorun2", "/AUTORUN", "", "-autorun"})
    EXPECT_FALSE(is_autorun_argument(other)) << other;
}

}  // namespace
