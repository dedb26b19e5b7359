// The program's argument rules: whole-argument options, existing paths never
// taken for options, the installer's "FileRelation=" form, the last path wins;
// the same rules for a command line a later start hands over, and how that
// later start ends.
#include "app/entry/start_arguments.h"
#include "services/single_instance.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Names that look like options: "/videos/-min" ends in one, "/media/my-installer.mp4" contains
// "-install", and "/x/FileRelation=.avi" contains the installer's form. A rule that searched
// inside existing paths would trip over them.
const std::set<std::string> existing = {"film.mp4", "/media/my-installer.mp4", "/videos/-min", "folder",
                                        "/x/FileRelation=.avi"};

// No disk is touched: a path exists when its text, as given, is in the set above, and a relative
// one becomes absolute by putting "/cwd/" before it. So "film.mp4" is looked up as it stands and
// comes back as "/cwd/film.mp4".
start_arguments read(const std::vector<std::string>& args) {
  return read_start_arguments(
      args, [](const std::string& a) { return existing.count(a) > 0; },
      [](const std::string& a) { return a[0] == '/' ? a : "/cwd/" + a; });
}

// Case matters for -min and not for the other two: "-MIN" leaves all three flags false, while
// "-INSTALL" and "-Uninstall" set theirs. Empty arguments around an option do no harm.
TEST(StartArguments, OptionsAreWholeArguments) {
  struct option_case {
    std::vector<std::string> args;
    bool hidden, install, uninstall;
  };
  for (const option_case& c : {
           option_case{{"-min"}, true, false, false},
           option_case{{"-MIN"}, false, false, false},
           option_case{{"-Min"}, false, false, false},
           option_case{{"x-min"}, false, false, false},
           option_case{{"-install"}, false, true, false},
           option_case{{"-INSTALL"}, false, true, false},
           option_case{{"-Uninstall"}, false, false, true},
           option_case{{"-installer"}, false, false, false},
           option_case{{"/media/my-installer.mp4"}, false, false, false},
           option_case{{"/videos/-min"}, false, false, false},
           option_case{{"", "-min", ""}, true, false, false},
       }) {
    const start_arguments r = read(c.args);
    EXPECT_EQ(r.start_hidden, c.hidden) << c.args[0];
    EXPECT_EQ(r.install, c.install) << c.args[0];
    EXPECT_EQ(r.uninstall, c.uninstall) << c.args[0];
    // Installing or uninstalling ends the start at once; -min alone does not.
    EXPECT_EQ(r.end_at_once(), c.install || c.uninstall) << c.args[0];
  }
}

// A folder counts as a path like a file, and a name that does not exist never displaces one that
// does: in the first case "missing.mp4" is passed over and "folder", being last, wins over
// "film.mp4".
TEST(StartArguments, TheLastExistingPathIsOpenedMadeAbsolute) {
  EXPECT_EQ(read({"film.mp4", "missing.mp4", "folder"}).file_to_open, "/cwd/folder");
  EXPECT_EQ(read({"folder", "-min", "film.mp4"}).file_to_open, "/cwd/film.mp4");
  EXPECT_EQ(read({"/media/my-installer.mp4"}).file_to_open, "/media/my-installer.mp4");
  EXPECT_EQ(read({"missing.mp4"}).file_to_open, "");
  // What names nothing, besides the options.
  EXPECT_EQ(read({"missing.mp4", "-min", "FileRelation=.avi;", "/autorun", "-MIN", "film.mp4"}).not_found,
            (std::vector<std::string>{"missing.mp4", "-MIN"}));
  // Both arguments are understood, yet neither is a name to open, so they do not count as naming
  // something.
  EXPECT_FALSE(read({"-min", "FileRelation=.qqq;"}).names_something());
}

// The folder matters for relative paths only: "/elsewhere" leaves no trace in the absolute case.
// Steps above the root are dropped, so "../../.." from "/m" ends at "/". Bytes that are not UTF-8
// pass through unchanged.
TEST(StartArguments, APathIsMadeAbsoluteAndCleanAsQtCleansIt) {
  const struct {
    const char* path;
    const char* folder;
    const char* clean;
  } cases[] = {
      {"../m/sub/x.mp4", "/home/u/a", "/home/u/m/sub/x.mp4"},
      {"./x.mp4", "/home/u", "/home/u/x.mp4"},
      {"/m//sub/./../x.mp4", "/elsewhere", "/m/x.mp4"},
      {"sub/", "/m", "/m/sub"},
      {"../../..", "/m", "/"},
      {"a\\b/..c", "/m", "/m/a\\b/..c"},  // '\' and "..c" belong to names
      {"\xB2\xE2.mp4", "/m", "/m/\xB2\xE2.mp4"},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_start_path(c.path, c.folder), c.clean) << c.path;
}

// A later start's line, read as its own command line would be: the last
// existing path wins, options are no paths, a relative path names nothing,
// and any name comes back whole.
TEST(StartArguments, AHandedOverLineIsReadByTheSameRules) {
  // The length is given in bytes, two for each UTF-16 unit. Every path without "missing" in it
  // counts as existing here, so when "relative.mp4" still lands in not_found below, it is for
  // being relative and not for being absent.
  const auto handed = [](const std::u16string& line) {
    return read_handed_over_arguments(line.data(), uint32_t(line.size() * 2), [](const std::string& path) {
      return path.find("missing") == std::string::npos;
    });
  };
  // The first word is the program itself and is skipped, although the check above would accept it
  // as an existing path.
  EXPECT_EQ(handed(u"\"/opt/VelorPlayer\" \"/媒体/a b.mp4\"").file_to_open, "/媒体/a b.mp4");
  EXPECT_EQ(handed(u"\"/opt/VelorPlayer\" \"/a.mp4\" \"/b.mp4\"").file_to_open, "/b.mp4") << "the last, as at a first start";
  EXPECT_EQ(handed(u"\"/p\" \"/m/missing.mp4\" /a.mp4").file_to_open, "/a.mp4");
  EXPECT_EQ(handed(u"\"/p\" \"/m/missing.mp4\"").not_found, std::vector<std::string>{"/m/missing.mp4"});
  EXPECT_EQ(handed(u"\"/p\" \"FileRelation=.qqq;\" /a.mp4").file_to_open, "/a.mp4");
  const start_arguments hidden = handed(u"\"/p\" -min /a.mp4");
  EXPECT_TRUE(hidden.start_hidden);
  EXPECT_EQ(hidden.file_to_open, "/a.mp4");
  EXPECT_EQ(handed(u"\"/p\" relative.mp4").not_found, std::vector<std::string>{"relative.mp4"})
      << "not looked for in the window's folder";
  EXPECT_EQ(handed(u"\"/p\" \"/m/sub/../x.mp4\"").file_to_open, "/m/x.mp4") << "cleaned as at a first start";
  // A backslash before a quote makes the quote part of the name. The program's name has one too,
  // so a wrong split of the first word would spoil the second.
  EXPECT_EQ(handed(u"\"/opt/Velor\\\"Player\" \"/clip\\\".mp4\"").file_to_open, "/clip\".mp4") << "quotes in names";
  EXPECT_FALSE(handed(u"\"/opt/VelorPlayer\"").names_something());
  EXPECT_FALSE(handed(u"").names_something());
  // A null pointer with length 0 is read as an empty line.
  EXPECT_FALSE(read_handed_over_arguments(nullptr, 0, [](const std::string&) { return true; }).names_something());
  // Seven bytes hold three whole characters, the opening quote and "/p"; the half character is
  // dropped and "/a" is never reached, so there is no file to open.
  EXPECT_EQ(read_handed_over_arguments(u"\"/p\" \"/a\"", 7, [](const std::string&) { return true; }).file_to_open, "")
      << "an odd byte count reads whole characters";
  // Longer than the 1023 characters a Windows buffer would hold.
  const std::u16string name(4000, u'n');
  // With the slash and ".mp4" the name is 4005 characters long and must come back uncut.
  EXPECT_EQ(handed(u"\"/p\" \"/" + name + u".mp4\"").file_to_open, "/" + std::string(4000, 'n') + ".mp4");
  // The bytes of a name that are not UTF-8 come back as they were.
  const std::u16string gbk = {u'/', 0xDCB2, 0xDCE2, u'.', u'm', u'p', u'4'};
  // Each byte that is not UTF-8 travels as 0xDC00 plus its value: 0xDCB2 gives back 0xB2 and
  // 0xDCE2 gives 0xE2. Such a lone low surrogate is no valid character, so it cannot be mistaken
  // for real text.
  EXPECT_EQ(handed(u"\"/p\" \"" + gbk + u"\"").file_to_open, "/\xB2\xE2.mp4");
}

// How a later start ends: 0 only when the running window took a file to play
// (or nothing was named to open), else 1 with the reason.
TEST(StartArguments, ALaterStartEndsWithZeroOnlyWhenTheWindowTookItsFile) {
  const auto args = [](const std::vector<std::string>& a) { return read(a); };
  // The same answer, hand_over_nothing_to_open, leads to different reasons, chosen from what the
  // later start was given: -min with an existing file, one missing name, or several, which are
  // joined by commas and put in the plural.
  const struct {
    std::vector<std::string> args;
    uint8_t answer;
    int code;
    const char* reason;
  } cases[] = {
      {{"film.mp4"}, hand_over_opened, 0, ""},
      {{}, hand_over_nothing_named, 0, ""},
      {{"/autorun", "film.mp4"}, 0, 0, ""},
      {{"-min", "film.mp4"}, hand_over_nothing_to_open, 1, "nothing to open: with -min the running player opens no file"},
      {{"missing.mp4"}, hand_over_nothing_to_open, 1, "nothing to open: missing.mp4: no such file or folder"},
      {{"a.mp4", "b.mp4"}, hand_over_nothing_to_open, 1, "nothing to open: a.mp4, b.mp4: no such files or folders"},
      {{"film.mp4"}, hand_over_file_missing, 1, "file missing: /cwd/film.mp4 was gone"},
      {{"folder"}, hand_over_no_media, 1, "nothing to open: the folder /cwd/folder holds no media files"},
  };
  for (const auto& c : cases) {
    // The arguments go through read() first, so the reasons show the absolute path, as in
    // "/cwd/film.mp4 was gone", while names not found are shown as they were typed.
    const hand_over_verdict v = judge_hand_over(args(c.args), c.answer);
    EXPECT_EQ(v.exit_code, c.code) << c.reason;
    // Compared as a prefix, so a reason may go on after the text given in the row.
    EXPECT_EQ(v.reason.rfind(c.reason, 0), 0u) << v.reason;
  }
}

TEST(StartArguments, FileRelationListsRunToTheirSemicolon) {
  struct relation_case {
    std::vector<std::string> args;
    std::vector<std::string> lists;
  };
  // The keyword is found in any case and also in the middle of an argument, as in "/S
  // FileRelation=.mp4;x", but not in an existing path. The list keeps its own case (".avi,.MKV"),
  // an empty one is dropped, and several arguments give several lists in their order.
  for (const relation_case& c : {
           relation_case{{"FileRelation=.avi,.MKV"}, {".avi,.MKV"}},
           relation_case{{"fileRELATION=.avi;-min"}, {".avi"}},
           relation_case{{"/S FileRelation=.mp4;x"}, {".mp4"}},
           relation_case{{"FileRelation="}, {}},
           relation_case{{"FileRelation=;.avi"}, {}},
           relation_case{{"FileRelation=.avi", "FileRelation=.mkv"}, {".avi", ".mkv"}},
           relation_case{{"/x/FileRelation=.avi"}, {}},
       }) {
    EXPECT_EQ(read(c.args).file_relations, c.lists) << c.args[0];
  }
  // Everything from the ';' to the end of that argument is ignored, but the arguments after it are
  // read as usual.
  const start_arguments r = read({"FileRelation=.avi;-min", "film.mp4"});
  EXPECT_FALSE(r.start_hidden) << "the rest after ';' is not an option";
  EXPECT_EQ(r.file_to_open, "/cwd/film.mp4") << "start-up goes on";
}

}  // namespace
