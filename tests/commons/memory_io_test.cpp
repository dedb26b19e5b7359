/*
 * Drives a memory-backed stream through its typed calls, then looks at the raw bytes of the buffer
 * behind it. Reads and writes share one position, so a test that writes and then reads has to seek
 * back to the start in between. The streams here sit on a buffer of their own, on a read-only
 * block of the caller's, or on a lent buffer that was partly consumed beforehand.
 */
#include "commons/memory_io.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qel::common::Io_Exception;
using qel::common::Memory_Buffer;
using qel::common::Memory_Io;

std::string bytes_of(Memory_Io& io) {
  // The size is passed along because the content may hold zero bytes, at which a plain C string
  // would end.
  return std::string(io.get_buffer()->read_ptr(), io.get_buffer()->size());
}

TEST(MemoryIoTest, IntegersAreBigEndian) {
  Memory_Io io;
  io.write_u8(0x7F);
  io.write_u16(0xABCD);
  io.write_u32(0x01020304);
  io.write_u64(0x1122334455667788ull);
  // The explicit length is 1 + 2 + 4 + 8 = 15.
  EXPECT_EQ(bytes_of(io), std::string("\x7F\xAB\xCD\x01\x02\x03\x04\x11\x22\x33\x44\x55\x66\x77\x88", 15));
  io.seek(0, 0);
  EXPECT_EQ(io.read_u8(), 0x7F);
  EXPECT_EQ(io.read_u16(), 0xABCD);
  EXPECT_EQ(io.read_u32(), 0x01020304u);
  EXPECT_EQ(io.read_u64(), 0x1122334455667788ull);
  EXPECT_TRUE(io.eof());
}

TEST(MemoryIoTest, StringsAreCountPrefixedAndReadsAreCutToWhatRemains) {
  Memory_Io io;
  io.write_string("abc");
  io.write_string("");
  // The literal is split after \x03 because a, b and c are hex digits and would be read into the
  // escape. The 11 bytes are a 4-byte count, 3 letters and a 4-byte zero count.
  EXPECT_EQ(bytes_of(io), std::string("\0\0\0\x03" "abc\0\0\0\0", 11));
  io.seek(0, 0);
  EXPECT_EQ(io.read_string(), "abc");
  EXPECT_EQ(io.read_string(), "");

  const char record[] = "\0\0\0\x09xyz";  // announces 9 bytes, holds 3
  // Length 7 is the 4-byte count plus the three letters and leaves out the literal's terminator.
  Memory_Io short_io(static_cast<const void*>(record), 7, false);
  EXPECT_EQ(short_io.read_string(), "xyz");
}

TEST(MemoryIoTest, ShortReadAndRefusedWriteThrowTheirTexts) {
  const char three[] = {1, 2, 3};
  Memory_Io io(static_cast<const void*>(three), 3, false);
  try {
    io.read_u32();
    FAIL() << "no exception";
  } catch (const Io_Exception& e) {
    EXPECT_STREQ(e.what(), "IO Error:  Read Io failure");
  }
  // The raw write reports refusal by its return value, while the typed write below turns the same
  // refusal into an exception.
  EXPECT_EQ(io.write("x", 1), -1);
  try {
    io.write_u8(1);
    FAIL() << "no exception";
  } catch (const Io_Exception& e) {
    EXPECT_STREQ(e.what(), "IO Error:  Write Io failure");
  }
  EXPECT_FALSE(io.set_size(1));
}

TEST(MemoryIoTest, SeekCountsFromEndWithOneAndClamps) {
  Memory_Io io;
  io.write("abc", 3);
  const struct {
    int64_t offset;
    int whence;
    int64_t expected;
  } cases[] = {{0, 1, 3}, {5, 0, 3}, {1, 0, 1}, {1, 2, 2}, {-1, 1, 2}, {-10, 0, 0}, {-10, 2, 0}};
  // The rows share one stream, so their order matters: {1, 2} counts from the position 1 left by
  // the row before it and gives 2. Whence 0 counts from the start and 1 from the end, so {-1, 1}
  // gives 3 - 1 = 2.
  for (const auto& c : cases) EXPECT_EQ(io.seek(c.offset, c.whence), c.expected) << c.offset << "," << c.whence;
}

TEST(MemoryIoTest, WritesOverALentBufferThatWasReadStayInsideTheBlock) {
  Memory_Buffer lent(nullptr, 16, true);
  lent.write("0123456789abcde", 15);
  lent.consume(12);  // read pointer near the end of the block
  // Three unread bytes remain at offset 12 of the 16, and the stream starts behind them. Eight
  // more would run past the block from there, although all 11 fit once the unread bytes move to
  // the front.
  Memory_Io io(&lent, true);
  EXPECT_EQ(io.tell(), 3);
  EXPECT_EQ(io.write("ABCDEFGH", 8), 8);
  EXPECT_EQ(std::string(lent.read_ptr(), lent.size()), "cdeABCDEFGH");
  EXPECT_LE(lent.write_ptr(), lent.data() + lent.capacity());
}

TEST(MemoryIoTest, OverwriteInsideAndSetSize) {
  Memory_Io io(uint16_t(4));
  io.write("hello", 5);
  io.seek(1, 0);
  io.write("EL", 2);
  EXPECT_EQ(bytes_of(io), "hELlo");
  EXPECT_EQ(io.get_buffer()->capacity() % 4, 0u);
  // The position was 3 after the overwrite, so shrinking to 2 has to pull it back as well.
  EXPECT_TRUE(io.set_size(2));
  EXPECT_EQ(io.tell(), 2);
  EXPECT_EQ(bytes_of(io), "hE");
  EXPECT_TRUE(io.set_size(10));
  EXPECT_EQ(io.size(), 10);
}

TEST(MemoryIoTest, SwapExchangesContentAndPosition) {
  Memory_Io a, b;
  a.write("aa", 2);
  b.write("bbbb", 4);
  b.seek(1, 0);
  a.swap(b);
  EXPECT_EQ(bytes_of(a), "bbbb");
  EXPECT_EQ(a.tell(), 1);
  EXPECT_EQ(bytes_of(b), "aa");
  EXPECT_EQ(b.tell(), 2);
}

}  // namespace
