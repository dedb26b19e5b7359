// Where the instance lock and the windows' sockets live, for each set-up a
// session can hand the player: the session's runtime folder only when it is
// a private folder of the user's own, else a private folder of the user's in
// the temporary folder (under another name when the usual one is taken), the
// same for every start and decided once per process. A lock held by another
// process is told with its holder.
#include "platform/instance/named_mutex.h"
#include "platform/instance/runtime_folder.h"

#include "tests/platform/support/child_process.h"
#include "tests/support/scoped_runtime_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Another user: as root a real one, else the uid the decision is made for
// stands in (the seam), the test's own folders then being someone else's.
constexpr uid_t kOtherUser = 65534;

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* e = readdir(dir))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(dir);
  }
  return names;
}

TEST(RuntimeFolder, OnlyAPrivateFolderOfTheUsersOwnIsTaken) {
  const bool root = geteuid() == 0;
  const uid_t me = geteuid();
  struct setup {
    const char* what;
    const char* xdg;  // under the test's folder; null: unset; "relative": as given
    std::function<bool(const std::string& dir, const std::string& usual)> make;
    const char* expected;  // "xdg", "usual", "usual.1"
    bool as_other_user;    // the folders are another user's: as root chowned, else judged for another uid
  };
  const auto folder = [](mode_t mode) {
    return [mode](const std::string& dir, const std::string&) {
      return mkdir((dir + "/xdg").c_str(), mode) == 0 && chmod((dir + "/xdg").c_str(), mode) == 0;
    };
  };
  const auto nothing = [](const std::string&, const std::string&) { return true; };
  const setup rows[] = {
      {"unset", nullptr, nothing, "usual", false},
      {"a relative path", "relative", nothing, "usual", false},
      {"a missing folder", "xdg", nothing, "usual", false},
      {"a private folder of the user's", "xdg", folder(0700), "xdg", false},
      {"open to the group", "xdg", folder(0750), "usual", false},
      {"others may pass through", "xdg", folder(0701), "usual", false},
      {"a link to a private folder", "xdg",
       [](const std::string& dir, const std::string&) {
         return mkdir((dir + "/real").c_str(), 0700) == 0 && symlink("real", (dir + "/xdg").c_str()) == 0;
       },
       "usual", false},
      {"another user's, inherited by root", "xdg",
       [&](const std::string& dir, const std::string&) {
         return folder(0700)(dir, "") && (!root || chown((dir + "/xdg").c_str(), kOtherUser, kOtherUser) == 0);
       },
       "usual", true},
      {"the usual name is another user's folder", nullptr,
       [&](const std::string&, const std::string& usual) {
         return mkdir(usual.c_str(), 0700) == 0 && (!root || chown(usual.c_str(), kOtherUser, kOtherUser) == 0);
       },
       "usual.1", true},
      {"the usual name is a link to a private folder", nullptr,
       [](const std::string& dir, const std::string& usual) {
         return mkdir((dir + "/real").c_str(), 0700) == 0 && symlink((dir + "/real").c_str(), usual.c_str()) == 0;
       },
       "usual.1", false},
      {"the usual name is a file", nullptr,
       [](const std::string&, const std::string& usual) { return close(creat(usual.c_str(), 0600)) == 0; },
       "usual.1", false},
      {"the usual folder is open to others", nullptr,
       [](const std::string&, const std::string& usual) {
         return mkdir(usual.c_str(), 0777) == 0 && chmod(usual.c_str(), 0777) == 0;
       },
       "usual.1", false},
  };
  for (const setup& r : rows) {
    SCOPED_TRACE(r.what);
    velor_test::Temp_Folder dir;
    const std::string temp = dir / "tmp";
    ASSERT_EQ(mkdir(temp.c_str(), 0755), 0);
    const bool seam = r.as_other_user && !root;
    const uid_t user = seam ? me + 1 : me;
    const std::string usual = temp + "/velor-runtime-" + std::to_string(user);
    ASSERT_TRUE(r.make(dir.path(), usual));
    const std::string xdg = !r.xdg ? "" : std::string(r.xdg) == "relative" ? "run/user" : dir / r.xdg;
    const std::vector<std::string> in_xdg_before = names_in(dir / "xdg");

    const std::string chosen = platform::choose_runtime_folder(r.xdg ? xdg.c_str() : nullptr, temp, user);
    if (seam) {
      // Every folder, the fallbacks made on the way included, is then another
      // user's: none is taken.
      EXPECT_EQ(chosen, "");
    } else {
      const std::string expected = std::string(r.expected) == "xdg" ? xdg
                                   : std::string(r.expected) == "usual" ? usual
                                                                       : usual + ".1";
      EXPECT_EQ(chosen, expected);
      struct stat st {};
      ASSERT_EQ(lstat(chosen.c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(st.st_mode & 0777, 0700u);
      EXPECT_EQ(st.st_uid, me);
      EXPECT_EQ(platform::choose_runtime_folder(r.xdg ? xdg.c_str() : nullptr, temp, user), chosen)
          << "every start takes the same";
    }
    EXPECT_EQ(names_in(dir / "xdg"), in_xdg_before) << "nothing is made in a folder not taken";
  }
}

// Decided at the first call: a folder that appears later, or a variable that
// changes, does not move the lock and the sockets of a running process.
TEST(RuntimeFolder, IsDecidedOncePerProcess) {
  velor_test::Temp_Folder dir;
  velor_test::Scoped_Env temp("TMPDIR", dir.path());
  velor_test::Scoped_Runtime_Folder missing(dir / "later");
  const std::string first = platform::runtime_folder();
  EXPECT_EQ(first, dir / ("velor-runtime-" + std::to_string(geteuid())));
  ASSERT_EQ(mkdir((dir / "later").c_str(), 0700), 0);
  EXPECT_EQ(platform::runtime_folder(), first) << "the folder appeared";
  velor_test::Scoped_Env other("XDG_RUNTIME_DIR", dir / "later");
  EXPECT_EQ(platform::runtime_folder(), first) << "the variable changed";
  platform::forget_runtime_folder();
  EXPECT_EQ(platform::runtime_folder(), dir / "later");
}

// A lock held by another process is told with that process: its pid, its
// program, and its user (another user's when the test is root).
TEST(RuntimeFolder, TheHolderOfALockIsTold) {
  velor_test::Temp_Folder dir;
  velor_test::Scoped_Runtime_Folder runtime(dir.path());
  ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    close(done[1]);
    platform::named_mutex held("test-lock");
    // Taken, then given to another user: the lock stays with the open file.
    if (held.already_exists() || (geteuid() == 0 && setuid(kOtherUser) != 0)) _exit(1);
    char c = 1;
    if (write(ready[1], &c, 1) != 1) _exit(2);
    while (read(done[0], &c, 1) > 0) {
    }
    _exit(0);
  }
  close(ready[1]);
  close(done[0]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  {
    platform::named_mutex later("test-lock");
    ASSERT_TRUE(later.already_exists());
    EXPECT_EQ(later.path(), dir / "test-lock.lock");
    const platform::lock_holder holder = later.holder();
    EXPECT_EQ(holder.pid, child);
    EXPECT_EQ(holder.uid, geteuid() == 0 ? kOtherUser : geteuid());
    char exe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    EXPECT_EQ(holder.program, exe);
  }
  close(done[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(ready[0]);
}

}  // namespace
