// The texts the desktop reads: Exec keys made from Windows command lines, and
// the per-user default-application list edited without disturbing the
// user's other choices.
#include "platform/shell/desktop_files.h"
#include "platform/shell/mime_types.h"
#include "platform/shell/mimeapps_list.h"

#include <gtest/gtest.h>

namespace {

using platform::desktop_exec_line;
using platform::edit_default_applications;
using platform::split_command_line;

// Each command is split first and the arguments are then written as one Exec value. The table uses
// raw strings, so its backslashes are literal. A dollar sign becomes \$ by the quoting rule and
// \\$ once the backslash is doubled; a single backslash becomes two and then four. The argument %1
// turns into a bare %f, while a percent sign inside a path is doubled.
TEST(DesktopExecLine, QuotesAndEscapesByTheDesktopEntryRules) {
  struct {
    std::string command, exec;
  } cases[] = {
      {R"("/usr/bin/player" -min)", R"("/usr/bin/player" -min)"},
      {R"("/opt/my player/player" "%1")", R"("/opt/my player/player" %f)"},
      // Inside quotes: \" \` \$ \\ , then every backslash doubled as a string.
      {R"("/opt/a$b`c/p" -min)", R"("/opt/a\\$b\\`c/p" -min)"},
      {R"("/opt/back\slash/p")", R"("/opt/back\\\\slash/p")"},
      {R"("/opt/100%/p" "%1")", R"("/opt/100%%/p" %f)"},
      {R"("/opt/p" "with blank" plain)", R"("/opt/p" "with blank" plain)"},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop_exec_line(split_command_line(c.command)), c.exec) << c.command;
}

TEST(DesktopExecLine, SplitsAWindowsCommandLine) {
  // The two blanks count as one separator, the empty pair of quotes still yields an argument, and
  // quotes in the middle of a word join it: x"y z" is one argument, xy z.
  EXPECT_EQ(split_command_line(R"("/a b/p" -min  "" x"y z")"),
            (std::vector<std::string>{"/a b/p", "-min", "", "xy z"}));
  EXPECT_TRUE(split_command_line("   ").empty());
}

TEST(DesktopEntryValue, ReadsOnlyTheDesktopEntryGroup) {
  // The text holds near misses: an Exec in an earlier group, a key that merely begins with Exec,
  // and blanks around an equals sign.
  const std::string text = "[Desktop Action x]\nExec=other\n[Desktop Entry]\nName = n\nExecX=no\nExec=yes\n";
  EXPECT_EQ(platform::desktop_entry_value(text, "Exec"), "yes");
  EXPECT_EQ(platform::desktop_entry_value(text, "Name"), "n");
  // A key that is absent reads as an empty string.
  EXPECT_EQ(platform::desktop_entry_value(text, "Icon"), "");
}

TEST(MimeTypes, KnownExtensionsUseTheDesktopsTypesOthersOurs) {
  EXPECT_EQ(platform::mime_types_of_extension(".MKV"), std::vector<std::string>{"video/x-matroska"});
  EXPECT_EQ(platform::mime_types_of_extension(".rmvb"), std::vector<std::string>{"application/vnd.rn-realmedia"});
  EXPECT_EQ(platform::mime_types_of_extension(".VLX"), std::vector<std::string>{"video/x-velor-vlx"});
  // An extension without a known type loses its dot, and the blank and the slash become hyphens,
  // which gives a-b-c after the prefix.
  EXPECT_EQ(platform::mime_types_of_extension(".a b/c"), std::vector<std::string>{"video/x-velor-a-b-c"});
  EXPECT_TRUE(platform::is_own_mime_type("video/x-velor-vlx"));
  EXPECT_FALSE(platform::is_own_mime_type("video/x-matroska"));
}

TEST(DefaultApplications, OursComeAndGoTheUsersStay) {
  // The ids the edit may take out of a list; other ids in the same line must survive it.
  const std::set<std::string> ours = {"V.mkv.desktop", "V.avi.desktop"};
  struct {
    const char* name;
    std::string before;
    // Maps a type to the id to put first for it. An empty map takes ours back: the mkv line held
    // nothing else and goes, the avi line keeps mpv.desktop.
    std::map<std::string, std::string> wanted;
    std::string after;
  } cases[] = {
      {"an empty file gets the group", "", {{"video/x-matroska", "V.mkv.desktop"}},
       "[Default Applications]\nvideo/x-matroska=V.mkv.desktop;\n"},
      {"ours goes first, a foreign id stays behind it",
       "[Added Associations]\nvideo/x-matroska=vlc.desktop;\n\n[Default Applications]\nvideo/x-matroska=vlc.desktop;\n",
       {{"video/x-matroska", "V.mkv.desktop"}},
       "[Added Associations]\nvideo/x-matroska=vlc.desktop;\n\n[Default Applications]\n"
       "video/x-matroska=V.mkv.desktop;vlc.desktop;\n"},
      {"a missing type is added at the group's end, before the next group",
       "[Default Applications]\ntext/plain=gedit.desktop\n\n[Other]\nk=v\n", {{"video/x-msvideo", "V.avi.desktop"}},
       "[Default Applications]\ntext/plain=gedit.desktop\nvideo/x-msvideo=V.avi.desktop;\n\n[Other]\nk=v\n"},
      {"taking ours back drops a line left empty and keeps foreign ones byte for byte",
       "# mine\n[Default Applications]\nvideo/x-matroska=V.mkv.desktop;\nvideo/x-msvideo=V.avi.desktop;mpv.desktop;\n"
       "text/plain=gedit.desktop\n",
       {},
       "# mine\n[Default Applications]\nvideo/x-msvideo=mpv.desktop;\ntext/plain=gedit.desktop\n"},
      {"nothing of ours leaves the text as it is", "[Default Applications]\na/b=x.desktop;;\n", {},
       "[Default Applications]\na/b=x.desktop;;\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(edit_default_applications(c.before, ours, c.wanted), c.after) << c.name;
}

}  // namespace
