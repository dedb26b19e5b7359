/*
 * Checks file reading and writing, moves, queries and digests on real files. Each test works in a
 * temporary folder of its own and first creates what it needs with write_file. Transfers return a
 * byte count or a negative number, while most of the other operations return a flag. Failed reads
 * must also leave the caller's buffer alone.
 */
#include "commons/files.h"

#include <gtest/gtest.h>

#include <string>

#include "commons/folders.h"
#include "commons/memory_buffer.h"
#include "tests/platform/support/temp_folder.h"

namespace {

using namespace qel::utils;
using qel::common::Memory_Buffer;
using Temp_Folder = wav_test::temp_folder;

// Uses the buffer's size, so the terminator behind the data is not part of the result.
std::string content(const Memory_Buffer& b) { return std::string(b.read_ptr(), b.size()); }

TEST(ReadFileTest, ReadsWholeFileAppendingOrReplacing) {
  Temp_Folder dir;
  std::string path = dir.file("a.txt");
  ASSERT_EQ(write_file("hello", 5, path, false), 5);
  ASSERT_EQ(write_file(" world", 6, path, true), 6);
  Memory_Buffer buffer;
  buffer.write("old:", 4);
  // The result counts the bytes of the file, 11, not the 15 that the buffer then holds.
  EXPECT_EQ(read_file(path, buffer, true), 11);
  EXPECT_EQ(content(buffer), "old:hello world");
  // A zero byte follows the data without being counted, so the contents can be used as a C string.
  EXPECT_EQ(*buffer.write_ptr(), 0);
  EXPECT_EQ(read_file(path, buffer, false), 11);
  EXPECT_EQ(content(buffer), "hello world");
}

TEST(ReadFileTest, EmptyFileGivesZeroWithATerminator) {
  Temp_Folder dir;
  ASSERT_EQ(write_file("", 0, dir.file("empty"), false), 0);
  Memory_Buffer buffer;
  EXPECT_EQ(read_file(dir.file("empty"), buffer, false), 0);
  // Even a new buffer with nothing to hold must get storage for the terminator.
  ASSERT_NE(buffer.write_ptr(), nullptr);
  EXPECT_EQ(*buffer.write_ptr(), 0);
}

TEST(ReadFileTest, RefusesTooLargeMissingAndFoldersLeavingTheBuffer) {
  Temp_Folder dir;
  std::string big = dir.file("big");
  std::string eleven_mib(11 * 1024 * 1024, 'x');
  ASSERT_EQ(write_file(eleven_mib.data(), int(eleven_mib.size()), big, false), int(eleven_mib.size()));
  std::string limit(kMaxReadFileSize, 'y');
  // A file of exactly the limit is still read, while the one of 11 MiB is refused.
  ASSERT_EQ(write_file(limit.data(), int(limit.size()), dir.file("limit"), false), int(limit.size()));
  Memory_Buffer buffer;
  buffer.write("kept", 4);
  EXPECT_EQ(read_file(big, buffer, false), -1);
  EXPECT_EQ(read_file(dir.file("missing"), buffer, false), -1);
  EXPECT_EQ(read_file(dir.path(), buffer, false), -1);
  // Replacing was asked for in all three failed reads, so the old contents must not be dropped
  // before the file is known to be readable.
  EXPECT_EQ(content(buffer), "kept");
  EXPECT_EQ(read_file(dir.file("limit"), buffer, false), int(kMaxReadFileSize));
}

TEST(FilesTest, QueriesAndMoves) {
  Temp_Folder dir;
  std::string a = dir.file("a"), b = dir.file("b");
  EXPECT_FALSE(file_exists(a));
  EXPECT_EQ(file_size(a), 0u);
  ASSERT_EQ(write_file("12345", 5, a, false), 5);
  EXPECT_TRUE(file_exists(a));
  EXPECT_TRUE(is_file(a));
  EXPECT_FALSE(is_directory(a));
  EXPECT_TRUE(is_directory(dir.path()));
  EXPECT_EQ(file_size(a), 5u);
  EXPECT_TRUE(is_read_write(a));
  EXPECT_TRUE(set_last_write_time(a, 1000000000));
  int64_t when = 0;
  EXPECT_TRUE(last_write_time(a, when));
  EXPECT_EQ(when, 1000000000);
  EXPECT_TRUE(rename_file(a, b));
  EXPECT_FALSE(file_exists(a));
  // The rename took a away, so it is created again with one byte. The size of b then tells whether
  // the move replaced the older five bytes.
  ASSERT_EQ(write_file("x", 1, a, false), 1);
  EXPECT_TRUE(move_file(a, b));  // replaces
  EXPECT_EQ(file_size(b), 1u);
  // The folders deep and er do not exist yet, so the copy has to create them.
  EXPECT_EQ(copy_file(b, dir.file("deep/er/c")), 0);
  EXPECT_EQ(file_size(dir.file("deep/er/c")), 1u);
  EXPECT_LT(copy_file(dir.file("missing"), dir.file("c2")), 0);
  EXPECT_TRUE(remove_file(b));
  // Removing a file that is already gone counts as a failure.
  EXPECT_FALSE(remove_file(b));
  EXPECT_FALSE(rename_file(dir.file("missing"), b));
  File_Version version;
  EXPECT_FALSE(get_file_version(dir.file("deep/er/c"), version));
}

TEST(FilesTest, Md5OfAFile) {
  Temp_Folder dir;
  ASSERT_EQ(write_file("abc", 3, dir.file("abc"), false), 3);
  EXPECT_EQ(file_md5_hex(dir.file("abc")), "900150983CD24FB0D6963F7D28E17F72");
  std::string long_text(20000, 'a');
  ASSERT_EQ(write_file(long_text.data(), 20000, dir.file("long"), false), 20000);
  // Checks just that a larger file gives a full digest, 16 bytes as 32 hex digits.
  EXPECT_EQ(file_md5_hex(dir.file("long")).size(), 32u);
  EXPECT_EQ(file_md5_hex(dir.file("missing")), "");
}

TEST(FileTest, OpensForReadingOrWritingAtTheEnd) {
  Temp_Folder dir;
  ASSERT_EQ(write_file("abc", 3, dir.file("f"), false), 3);
  File f;
  ASSERT_TRUE(f.open(dir.file("f"), true, true));
  // The position is behind the three existing bytes right after opening.
  EXPECT_EQ(std::ftell(f.get()), 3);
  EXPECT_FALSE(File().open(dir.file("missing"), true, false));
}

}  // namespace
