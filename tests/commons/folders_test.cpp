/*
 * Exercises the folder helpers on real trees on disk: creating, measuring, clearing, copying,
 * moving, walking, searching and changing into them. The tests own a fresh temporary folder each,
 * and the walk and finder tests fill it through make_tree. Its five files hold one to five bytes,
 * so a size in an expectation shows which files were counted or copied.
 */
#include "commons/folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "commons/files.h"
#include "tests/platform/support/temp_folder.h"

namespace {

using namespace qel::utils;
using Temp_Folder = wav_test::temp_folder;

void make_tree(const std::string& root) {
  // The folders must exist before the writes below can put files into them.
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
  EXPECT_EQ(create_directories(dir.file("x/y/z/")), 0);
  EXPECT_TRUE(is_directory(dir.file("x/y/z")));
  EXPECT_EQ(create_directories(dir.file("x/y")), 0);
  // The wide call and the narrow check below name the same folders: U+64AD is the UTF-8 bytes E6
  // 92 AD, and U+653E is E6 94 BE.
  EXPECT_EQ(create_directories_w(L"" + std::wstring(dir.path().begin(), dir.path().end()) + L"/\u64AD/\u653E"), 0);
  EXPECT_TRUE(is_directory(dir.file("\xE6\x92\xAD/\xE6\x94\xBE")));
  ASSERT_EQ(write_file("f", 1, dir.file("file"), false), 1);
  EXPECT_EQ(create_directories(dir.file("file/below")), -1);  // a file is in the way
  EXPECT_EQ(create_directories(dir.file("file")), -1);
}

TEST(FolderWalkTest, SizeAndClearSkipHiddenAndSubFolders) {
  Temp_Folder dir;
  make_tree(dir.path());
  // 3 is a.mkv (1) plus b.avi (2); .hidden and everything under sub are left out.
  EXPECT_EQ(folder_size(dir.path()), 3u);
  EXPECT_EQ(folder_size(dir.file("a.mkv")), 0u);
  clear_folder(dir.path());
  EXPECT_FALSE(file_exists(dir.file("a.mkv")));
  EXPECT_TRUE(file_exists(dir.file(".hidden")));
  EXPECT_TRUE(file_exists(dir.file("sub/c.mkv")));
}

TEST(FolderWalkTest, CopyMoveAndRemoveTrees) {
  Temp_Folder dir;
  make_tree(dir.file("src"));
  EXPECT_EQ(copy_tree(dir.file("src"), dir.file("src")), -1);
  EXPECT_TRUE(copy_folder(dir.file("src"), dir.file("copy")));
  EXPECT_EQ(file_size(dir.file("copy/sub/deeper/d")), 5u);
  EXPECT_EQ(file_size(dir.file("copy/.hidden")), 3u);
  EXPECT_TRUE(move_folder(dir.file("copy"), dir.file("moved")));
  EXPECT_FALSE(file_exists(dir.file("copy")));
  EXPECT_EQ(file_size(dir.file("moved/sub/c.mkv")), 4u);
  std::map<std::string, std::string> seen;
  EXPECT_EQ(for_each_file(dir.file("moved"), dir.file("target"), [&](const std::string& from, const std::string& to) {
              seen[from] = to;
              return 0;
            }),
            0);
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[dir.file("moved/sub/deeper/d")], dir.file("target/sub/deeper/d"));
  EXPECT_TRUE(remove_folder(dir.file("moved")));
  EXPECT_FALSE(file_exists(dir.file("moved")));
}

TEST(FolderWalkTest, WalksDoNotFollowLinkedFolders) {
  Temp_Folder dir;
  make_tree(dir.file("src"));
  // The link points back at the folder that holds it, so a walk that followed it would enter src
  // again and again.
  ASSERT_EQ(symlink((dir.file("src")).c_str(), (dir.file("src/loop")).c_str()), 0);
  int files = 0;
  // The callback returns a rising, non-zero count, and the walk still has to reach all six
  // entries.
  for_each_file(dir.file("src"), dir.file("dst"), [&](const std::string&, const std::string&) { return ++files; });
  EXPECT_EQ(files, 6);  // five files and the link itself
  // Only the link goes; the tree it points to must survive.
  EXPECT_TRUE(remove_folder(dir.file("src/loop")));
  EXPECT_TRUE(file_exists(dir.file("src/a.mkv")));
}

TEST(FileFinderTest, ListsMatchingFilesOnly) {
  Temp_Folder dir;
  make_tree(dir.path());
  File_Finder finder;
  ASSERT_TRUE(finder.open(dir.file("*.mkv")));
  std::string name;
  ASSERT_TRUE(finder.next(name));
  EXPECT_EQ(name, dir.file("a.mkv"));
  // sub/c.mkv also matches the pattern, but the search stays in one folder.
  EXPECT_FALSE(finder.next(name));
  ASSERT_TRUE(finder.open(dir.file("*.*")));
  int count = 0;
  while (finder.next(name)) ++count;
  EXPECT_EQ(count, 3);  // a.mkv, b.avi, .hidden; not the folder
  EXPECT_FALSE(finder.open(dir.file("*.wmv")));
}

TEST(ChangeDirTest, CreatesWhenAsked) {
  Temp_Folder dir;
  // The working directory belongs to the whole process, so it is saved here and restored at the
  // end.
  std::string before = std::filesystem::current_path().string();
  EXPECT_EQ(change_dir("", false), -1);
  EXPECT_EQ(change_dir(dir.file("new/cwd"), true), 0);
  EXPECT_EQ(std::filesystem::current_path().string(), std::filesystem::canonical(dir.file("new/cwd")).string());
  EXPECT_EQ(change_dir(before, false), 0);
}

}  // namespace
