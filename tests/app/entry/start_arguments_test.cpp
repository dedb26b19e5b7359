// The program's argument rules: whole-argument options, existing paths never
// taken for options, the installer's "FileRelation=" form, the last path wins.
#include "app/entry/start_arguments.h"

#include <gtest/gtest.h>

#include <set>

namespace {

const std::set<std::string> existing = {"film.mp4", "/media/my-installer.mp4", "/videos/-min", "folder",
                                        "/x/FileRelation=.avi"};

start_arguments read(const std::vector<std::string>& args) {
  return read_start_arguments(
      args, [](const std::string& a) { return existing.count(a) > 0; },
      [](const std::string& a) { return a[0] == '/' ? a : "/cwd/" + a; });
}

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
    EXPECT_EQ(r.end_at_once(), c.install || c.uninstall) << c.args[0];
  }
}

TEST(StartArguments, TheLastExistingPathIsOpenedMadeAbsolute) {
  EXPECT_EQ(read({"film.mp4", "missing.mp4", "folder"}).file_to_open, "/cwd/folder");
  EXPECT_EQ(read({"folder", "-min", "film.mp4"}).file_to_open, "/cwd/film.mp4");
  EXPECT_EQ(read({"/media/my-installer.mp4"}).file_to_open, "/media/my-installer.mp4");
  EXPECT_EQ(read({"missing.mp4"}).file_to_open, "");
}

TEST(StartArguments, FileRelationListsRunToTheirSemicolon) {
  struct relation_case {
    std::vector<std::string> args;
    std::vector<std::string> lists;
  };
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
  const start_arguments r = read({"FileRelation=.avi;-min", "film.mp4"});
  EXPECT_FALSE(r.start_hidden) << "the rest after ';' is not an option";
  EXPECT_EQ(r.file_to_open, "/cwd/film.mp4") << "start-up goes on";
}

}  // namespace
