#include "platform/folders/folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/platform/support/temp_folder.h"
#include "tests/support/scoped_env.h"

namespace {

using platform::special_folder;
using platform::special_folder_kind;
using velor_test::Scoped_Env;
using Temp_Folder = wav_test::temp_folder;

TEST(SpecialFolderTest, UserDataFollowsXdgDataHomeThenHome) {
  Temp_Folder home;
  Scoped_Env h("HOME", home.path());
  {
    Scoped_Env data("XDG_DATA_HOME", home.file("data/"));
    EXPECT_EQ(special_folder(special_folder_kind::user_data), home.file("data"));
  }
  {
    Scoped_Env relative("XDG_DATA_HOME", "relative/data");  // invalid by the XDG rules
    EXPECT_EQ(special_folder(special_folder_kind::user_data), home.file(".local/share"));
  }
  Scoped_Env unset("XDG_DATA_HOME", "");
  EXPECT_EQ(special_folder(special_folder_kind::user_data), home.file(".local/share"));
}

TEST(SpecialFolderTest, CommonDataIsTheFirstWritableEntry) {
  Temp_Folder writable;
  Scoped_Env dirs("XDG_DATA_DIRS", "/proc/no-such-dir:" + writable.path() + "/:/tmp");
  EXPECT_EQ(special_folder(special_folder_kind::common_data), writable.path());
  Scoped_Env none("XDG_DATA_DIRS", "/proc/no-such-dir");
  EXPECT_EQ(special_folder(special_folder_kind::common_data), "");
}

TEST(SpecialFolderTest, TempAndFixedFolders) {
  {
    Scoped_Env tmp("TMPDIR", "/var/tmp/");
    EXPECT_EQ(special_folder(special_folder_kind::temp), "/var/tmp");
  }
  EXPECT_EQ(special_folder(special_folder_kind::program_files), "/opt");
  EXPECT_EQ(special_folder(special_folder_kind::system), "/usr/lib");
}

TEST(ModuleFileNameTest, NamesThisTestProgram) {
  std::string path = platform::module_file_name();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path[0], '/');
  EXPECT_NE(path.find("platform_tests"), std::string::npos) << path;
  EXPECT_EQ(platform::module_file_name(nullptr), path);
}

}  // namespace
