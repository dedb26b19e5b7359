#include "commons/folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>

#include "commons/files.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace qel::utils;
using velor_test::Temp_Folder;

void make_tree(const std::string& root) {
  ASSERT_EQ(create_directories(root + "/sub/deeper"), 0);
  write_file("1", 1, root + "/a.mkv", false);
  write_file("22", 2, root + "/b.avi", false);
  write_file("333", 3, root + "/.hidden", false);
  write_file("4444", 4, root + "/sub/c.mkv", false);
  write_file("55555", 5, root + "/sub/deeper/d", false);
}

TEST(CreateDirectoriesTest, CreatesEveryMissingLevel) {
  Temp_Folder dir;
  EXPECT_EQ(create_directories(""), -1);
  EXPECT_EQ(create_directories(dir / "x/y/z/"), 0);
  EXPECT_TRUE(is_directory(dir / "x/y/z"));
  EXPECT_EQ(create_directories(dir / "x/y"), 0);
  EXPECT_EQ(create_directories_w(L"" + std::wstring(dir.path().begin(), dir.path().end()) + L"/\u64AD/\u653E"), 0);
  EXPECT_TRUE(is_directory(dir / "\xE6\x92\xAD/\xE6\x94\xBE"));
  ASSERT_EQ(write_file("f", 1, dir / "file", false), 1);
  EXPECT_EQ(create_directories(dir / "file/below"), -1);  // a file is in the way
  EXPECT_EQ(create_directories(dir / "file"), -1);
}

TEST(FolderWalkTest, SizeAndClearSkipHiddenAndSubFolders) {
  Temp_Folder dir;
  make_tree(dir.path());
  EXPECT_EQ(folder_size(dir.path()), 3u);
  EXPECT_EQ(folder_size(dir / "a.mkv"), 0u);
  clear_folder(dir.path());
  EXPECT_FALSE(file_exists(dir / "a.mkv"));
  EXPECT_TRUE(file_exists(dir / ".hidden"));
  EXPECT_TRUE(file_exists(dir / "sub/c.mkv"));
}

TEST(FolderWalkTest, CopyMoveAndRemoveTrees) {
  Temp_Folder dir;
  make_tree(dir / "src");
  EXPECT_EQ(copy_tree(dir / "src", dir / "src"), -1);
  EXPECT_TRUE(copy_folder(dir / "src", dir / "copy"));
  EXPECT_EQ(file_size(dir / "copy/sub/deeper/d"), 5u);
  EXPECT_EQ(file_size(dir / "copy/.hidden"), 3u);
  EXPECT_TRUE(move_folder(dir / "copy", dir / "moved"));
  EXPECT_FALSE(file_exists(dir / "copy"));
  EXPECT_EQ(file_size(dir / "moved/sub/c.mkv"), 4u);
  std::map<std::string, std::string> seen;
  EXPECT_EQ(for_each_file(dir / "moved", dir / "target", [&](const std::string& from, const std::string& to) {
              seen[from] = to;
              return 0;
            }),
            0);
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[dir / "moved/sub/deeper/d"], dir / "target/sub/deeper/d");
  EXPECT_TRUE(remove_folder(dir / "moved"));
  EXPECT_FALSE(file_exists(dir / "moved"));
}

TEST(FolderWalkTest, WalksDoNotFollowLinkedFolders) {
  Temp_Folder dir;
  make_tree(dir / "src");
  ASSERT_EQ(symlink((dir / "src").c_str(), (dir / "src/loop").c_str()), 0);
  int files = 0;
  for_each_file(dir / "src", dir / "dst", [&](const std::string&, const std::string&) { return ++files; });
  EXPECT_EQ(files, 6);  // five files and the link itself
  EXPECT_TRUE(remove_folder(dir / "src/loop"));
  EXPECT_TRUE(file_exists(dir / "src/a.mkv"));
}

TEST(FileFinderTest, ListsMatchingFilesOnly) {
  Temp_Folder dir;
  make_tree(dir.path());
  File_Finder finder;
  ASSERT_TRUE(finder.open(dir / "*.mkv"));
  std::string name;
  ASSERT_TRUE(finder.next(name));
  EXPECT_EQ(name, dir / "a.mkv");
  EXPECT_FALSE(finder.next(name));
  ASSERT_TRUE(finder.open(dir / "*.*"));
  int count = 0;
  while (finder.next(name)) ++count;
  EXPECT_EQ(count, 3);  // a.mkv, b.avi, .hidden; not the folder
  EXPECT_FALSE(finder.open(dir / "*.wmv"));
}

TEST(ChangeDirTest, CreatesWhenAsked) {
  Temp_Folder dir;
  std::string before = std::filesystem::current_path().string();
  EXPECT_EQ(change_dir("", false), -1);
  EXPECT_EQ(change_dir(dir / "new/cwd", true), 0);
  EXPECT_EQ(std::filesystem::current_path().string(), std::filesystem::canonical(dir / "new/cwd").string());
  EXPECT_EQ(change_dir(before, false), 0);
}

}  // namespace
