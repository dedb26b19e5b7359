/*
 * Checks how folder lookups choose between environment variables and fixed paths, and that the
 * program can name its own executable. Each case sets the variables through scoped objects before
 * the lookup, so the order of declarations decides what the lookup sees.
 */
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

TEST(SpecialFolderTest, UserFoldersFollowTheirXdgVariableThenHome) {
  struct {
    special_folder_kind kind;
    const char* variable;
    const char* fallback;
  } cases[] = {{special_folder_kind::user_data, "XDG_DATA_HOME", ".local/share"},
               {special_folder_kind::user_config, "XDG_CONFIG_HOME", ".config"}};
  Temp_Folder home;
  Scoped_Env h("HOME", home.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    {
      // The trailing slash must not survive into the result.
      Scoped_Env set(c.variable, home.file("xdg/"));
      EXPECT_EQ(special_folder(c.kind), home.file("xdg"));
    }
    {
      Scoped_Env relative(c.variable, "relative/xdg");  // invalid by the XDG rules
      EXPECT_EQ(special_folder(c.kind), home.file(c.fallback));
    }
    // An empty variable counts as unset, so the lookup falls back to the path under HOME.
    Scoped_Env unset(c.variable, "");
    EXPECT_EQ(special_folder(c.kind), home.file(c.fallback));
  }
}

TEST(SpecialFolderTest, CommonDataIsTheFirstWritableEntry) {
  Temp_Folder writable;
  // The first entry cannot be used and is passed over; the second wins over /tmp because it comes
  // earlier, and loses its slash.
  Scoped_Env dirs("XDG_DATA_DIRS", "/proc/no-such-dir:" + writable.path() + "/:/tmp");
  EXPECT_EQ(special_folder(special_folder_kind::common_data), writable.path());
  // With no usable entry the result is an empty string, not a default folder.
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
  // This ties the test to its executable's name: renaming the binary fails it.
  EXPECT_NE(path.find("platform_tests"), std::string::npos) << path;
  EXPECT_EQ(platform::module_file_name(nullptr), path);
}

}  // namespace
