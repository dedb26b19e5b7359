/*
 * Runs the folder scanner over small trees built in a temporary folder, and checks the extension
 * filter and the directory helpers beside it. The fixture lays out files, folders and links, and
 * its scan helper returns relative paths that are compared as exact lists, so order counts as much
 * as presence. The file system calls take UTF-8 and the scanner wide strings, so paths are
 * converted both ways.
 */
#include "services/folder_scan.h"

#include "commons/text_convert.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using qel::utils::utf8_to_wstring;
using qel::utils::wstring_to_utf8;

class FolderScanTest : public testing::Test {
 protected:
  void make_folder(const std::string& name) { ASSERT_EQ(mkdir((dir_ / name).c_str(), 0755), 0); }
  void make_file(const std::string& name) {
    const int fd = open((dir_ / name).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << name;
    close(fd);
  }
  void make_link(const std::string& target, const std::string& name) {
    // The target is stored as written and not checked, so it may be missing; a relative one counts
    // from the folder that holds the link.
    ASSERT_EQ(symlink(target.c_str(), (dir_ / name).c_str()), 0);
  }
  // The found paths relative to the test folder.
  std::vector<std::string> scan(const std::wstring& filter, bool recurse, bool* result = nullptr) {
    std::vector<std::wstring> found;
    const bool ok = scan_folder(utf8_to_wstring(dir_.path()), filter, recurse, found);
    if (result) *result = ok;
    std::vector<std::string> relative;
    // Cuts off the test folder and one separator: below "/tmp/t" (6 bytes), "/tmp/t/x/c.mkv" loses
    // 7 bytes and leaves "x/c.mkv". The conversion comes first because the length is counted in
    // UTF-8 bytes.
    for (const std::wstring& path : found) relative.push_back(wstring_to_utf8(path).substr(dir_.path().size() + 1));
    return relative;
  }

  velor_test::Temp_Folder dir_;
};

TEST(ExtensionInFilterTest, MatchesWholeEntriesOnly) {
  const std::wstring filter = L"*.rmvb;*.rm;*.mkv";
  const struct {
    const wchar_t* extension;
    bool found;
  } cases[] = {
      {L".rm", true},    // the occurrence inside "*.rmvb" is passed over
      {L".rmvb", true},  {L".mkv", true},  // the last entry has no ';'
      {L".rmv", false},  {L".r", false},   {L".m", false},
      {L".MKV", true},   {L".Rm", true},  // letter case does not count
      {L".RMV", false},
      {L"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(extension_in_filter(c.extension, filter), c.found) << wstring_to_utf8(c.extension);
  EXPECT_TRUE(extension_in_filter(L".ac3", media_file_patterns));
  EXPECT_TRUE(extension_in_filter(L".flv", media_file_patterns));
  EXPECT_FALSE(extension_in_filter(L".txt", media_file_patterns));
}

TEST_F(FolderScanTest, FindsMediaDepthFirstInNameOrderSkippingHidden) {
  make_file("b.avi");
  make_file("a.AVI");
  make_file("CAMERA_0001.MP4");
  make_file(".hidden.avi");
  make_folder(".hid");
  make_file(".hid/d.avi");
  make_folder("x");
  make_file("x/c.mkv");
  make_file("x/notes.txt");
  make_file("x/noext");
  make_file("Y.mkv");
  // Names sort without regard to case, or "Y.mkv" would come before "a.AVI". The ';' that ends the
  // filter adds no empty entry for "x/noext" to match.
  EXPECT_EQ(scan(L"*.avi;*.mkv;", true), (std::vector<std::string>{"a.AVI", "b.avi", "x/c.mkv", "Y.mkv"}));
  EXPECT_EQ(scan(media_file_patterns, false), (std::vector<std::string>{"a.AVI", "b.avi", "CAMERA_0001.MP4", "Y.mkv"}));
}

TEST_F(FolderScanTest, WithoutRecursionFoldersAreMatchedByName) {
  make_folder("clips.mp4");
  make_file("clips.mp4/inner.mp4");
  make_file("top.mp4");
  // Without recursion the folder is one more entry whose name matches; with it, the scan goes
  // inside and does not list the folder itself.
  EXPECT_EQ(scan(media_file_patterns, false), (std::vector<std::string>{"clips.mp4", "top.mp4"}));
  EXPECT_EQ(scan(media_file_patterns, true), (std::vector<std::string>{"clips.mp4/inner.mp4", "top.mp4"}));
}

TEST_F(FolderScanTest, LinksToFoldersAreNotFollowedSoALoopEnds) {
  make_folder("a");
  make_file("a/one.mp4");
  // ".." counts from inside a, so following a/up would lead to a/up/a/up and so on.
  make_link("..", "a/up");                  // a loop
  make_link(dir_ / "a", "also_a");          // the same folder again
  make_link(dir_ / "a/one.mp4", "link.mp4");  // a link to a file is a file
  make_link(dir_ / "gone.mp4", "dangling.mp4");
  EXPECT_EQ(scan(media_file_patterns, true),
            (std::vector<std::string>{"a/one.mp4", "dangling.mp4", "link.mp4"}));
}

TEST_F(FolderScanTest, MissingFolderFailsAndUnreadableSubfolderIsSkipped) {
  std::vector<std::wstring> found;
  EXPECT_FALSE(scan_folder(utf8_to_wstring(dir_ / "missing"), media_file_patterns, true, found));
  EXPECT_TRUE(found.empty());

  make_folder("locked");
  make_file("locked/x.mp4");
  make_file("z.mp4");
  ASSERT_EQ(chmod((dir_ / "locked").c_str(), 0), 0);
  // The child may run as another user, who needs read and search rights here; otherwise the scan
  // would fail at its root, not at the locked subfolder.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  // Root reads every folder: the scan then runs as nobody, in a child.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, since a process that has given up root may no longer change it. Exit
    // code 3 keeps a failed switch apart from a wrong scan, 1.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    bool ok = false;
    const bool only_z = scan(media_file_patterns, true, &ok) == std::vector<std::string>{"z.mp4"};
    // _exit does not return to the test runner, so the child leaves the fixture's teardown to the
    // parent.
    _exit(ok && only_z ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // An ordinary user could not empty the folder without these rights.
  chmod((dir_ / "locked").c_str(), 0755);
}

TEST_F(FolderScanTest, AppendsToTheListAndStopsWhenAsked) {
  make_file("a.mp4");
  std::vector<std::wstring> found{L"kept"};
  ASSERT_TRUE(scan_folder(utf8_to_wstring(dir_.path()), media_file_patterns, true, found));
  EXPECT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], L"kept");

  std::atomic<bool> stop{true};
  found.clear();
  // The flag is set before the call, so nothing is collected, yet the result is true: being
  // stopped is not a failure.
  EXPECT_TRUE(scan_folder(utf8_to_wstring(dir_.path()), media_file_patterns, true, found, &stop));
  EXPECT_TRUE(found.empty());
}

TEST_F(FolderScanTest, DirectoryHelpers) {
  const std::wstring root = utf8_to_wstring(dir_.path());
  make_file("f.mp4");
  EXPECT_TRUE(is_directory(root));
  EXPECT_FALSE(is_directory(root + L"/f.mp4"));
  EXPECT_FALSE(is_directory(root + L"/none"));

  EXPECT_TRUE(ensure_directory(nullptr, 0x80));
  EXPECT_TRUE(ensure_directory(root.c_str(), 0x80));
  EXPECT_TRUE(ensure_directory((root + L"/new").c_str(), 0x80));
  EXPECT_TRUE(is_directory(root + L"/new"));
  EXPECT_FALSE(ensure_directory((root + L"/no/parent").c_str(), 0x80));  // one level only
  EXPECT_FALSE(ensure_directory((root + L"/f.mp4").c_str(), 0x80));

  // Only the folder part has to exist, not the file. The bare "x.mp4" below has no folder part and
  // fails.
  EXPECT_TRUE(folder_of_path_exists(root + L"/missing.mp4"));
  EXPECT_TRUE(folder_of_path_exists(root + L"/back\\slash.mp4"));  // '\' inside a name
  EXPECT_FALSE(folder_of_path_exists(root + L"/none/x.mp4"));
  EXPECT_FALSE(folder_of_path_exists(L"x.mp4"));
}

}  // namespace
