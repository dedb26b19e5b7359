/*
 * Covers joining and splitting of path text, then the folders that are looked up from the running
 * program and the environment. The text helpers are checked with fixed strings. The lookups depend
 * on the process: its executable name, and the XDG variables that the tests replace for their own
 * scope.
 */
#include "commons/paths.h"

#include <gtest/gtest.h>

#include "commons/files.h"
#include "tests/platform/support/temp_folder.h"
#include "tests/support/scoped_env.h"

namespace {

using namespace qel::utils;
using velor_test::Scoped_Env;
using Temp_Folder = wav_test::temp_folder;

TEST(PathsTest, JoinAddsOneSeparator) {
  EXPECT_EQ(path_join("/data/velor/", "log.txt"), path_join("/data/velor", "log.txt"));
  EXPECT_EQ(path_join("/data/velor", "log.txt"), "/data/velor/log.txt");
  // An empty folder still gets the separator, so the result is an absolute path and not the bare
  // name.
  EXPECT_EQ(path_join("", "log.txt"), "/log.txt");
  EXPECT_EQ(path_join_w(L"/data/\u64AD", L"x"), L"/data/\u64AD/x");
}

// The cut falls behind the last separator of either kind, and that separator stays with the
// folder: "/a\b/c" gives "/a\b/" and "c".
TEST(PathsTest, SplitAcceptsBothSeparators) {
  const struct {
    const char* path;
    bool ok;
    const char* dir;
    const char* name;
  } cases[] = {
      {"/a/b/c.mkv", true, "/a/b/", "c.mkv"},
      {"C:\\films\\x.avi", true, "C:\\films\\", "x.avi"},
      {"/a\\b/c", true, "/a\\b/", "c"},
      {"/a/b/", true, "/a/b/", ""},
      {"bare.mp4", false, "untouched", "untouched"},
  };
  for (const auto& c : cases) {
    // The marker text reveals whether a failed split leaves its outputs alone.
    std::string dir = "untouched", name = "untouched";
    EXPECT_EQ(split_path(c.path, dir, name), c.ok) << c.path;
    EXPECT_EQ(dir, c.dir) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
  std::wstring wdir, wname;
  EXPECT_TRUE(split_path_w(L"/x/\u64AD.mkv", wdir, wname));
  EXPECT_EQ(wname, L"\u64AD.mkv");
  // Without a separator the folder part is empty and the name part is the whole text, where
  // split_path reports failure.
  EXPECT_EQ(dir_part("bare.mp4"), "");
  EXPECT_EQ(name_part("bare.mp4"), "bare.mp4");
  EXPECT_EQ(name_part("/a/b.mp4"), "b.mp4");
}

TEST(PathsTest, ExtensionAndSplitLastOf) {
  EXPECT_EQ(extension_part("/films/a.b.mkv"), "mkv");
  // The dot belongs to a folder, so it starts no extension.
  EXPECT_EQ(extension_part("/films.d/noext"), "");
  // False selects the part up to and including the last separator, true the part behind it.
  EXPECT_EQ(split_last_of("a,b;c", ",;", false), "a,b;");
  EXPECT_EQ(split_last_of("a,b;c", ",;", true), "c");
  EXPECT_EQ(split_last_of("abc", ",;", true), "");
}

TEST(PathsTest, ModuleFolderAndName) {
  EXPECT_EQ(get_module_dir() + get_module_name(), get_module_path());
  EXPECT_EQ(get_module_dir().back(), '/');
  // This is the name of the test executable, so renaming that target breaks the check.
  EXPECT_EQ(get_module_name(), "commons_tests");
  EXPECT_TRUE(is_on_system_drive("/usr/bin"));
  EXPECT_FALSE(is_on_system_drive("relative/x"));
  EXPECT_EQ(get_temp_dir().back(), '/');
}

TEST(PathsTest, AppDataFolderIsCreatedWithItsParentsOnAFreshAccount) {
  Temp_Folder home;
  Scoped_Env data("XDG_DATA_HOME", home.file("fresh/.local/share"));
  // False computes the path without touching the disk, which the next check confirms; it has to
  // come before the creating call.
  EXPECT_EQ(get_app_data_dir(1, false), home.file("fresh/.local/share/velor"));
  EXPECT_FALSE(is_directory(home.file("fresh")));
  EXPECT_EQ(get_app_data_dir(1, true), home.file("fresh/.local/share/velor"));
  EXPECT_TRUE(is_directory(home.file("fresh/.local/share/velor")));
}

TEST(PathsTest, SharedDataFallsBackToTheExecutableFolder) {
  Scoped_Env dirs("XDG_DATA_DIRS", "/proc/no-such-dir");
  // The module folder already ends in a slash, so the name is appended directly.
  EXPECT_EQ(get_app_data_dir(0, false), get_module_dir() + "velor");
}

}  // namespace
