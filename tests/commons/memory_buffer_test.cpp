/*
 * Checks a growing byte buffer with separate read and write positions, and an arena that cuts
 * pieces from larger chunks. The buffer tests watch where the content lies as it is written,
 * consumed, copied and moved to a bigger block.
 */
#include "commons/memory_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commons/chunk_arena.h"

namespace {

using qel::common::Chunk_Arena;
using qel::common::Memory_Buffer;

std::string content(const Memory_Buffer& b) { return std::string(b.read_ptr(), b.size()); }

TEST(MemoryBufferTest, WriteKeepsAZeroBehindTheContent) {
  Memory_Buffer b;
  EXPECT_EQ(b.write("ab", 2), 2u);
  EXPECT_EQ(content(b), "ab");
  EXPECT_EQ(*b.write_ptr(), 0);
  EXPECT_STREQ(b.read_ptr(), "ab");
}

TEST(MemoryBufferTest, WritingAfterEverythingWasReadStaysInsideTheBlock) {
  // Block of 8 bytes, filled, then fully read: read == write at the block's end.
  Memory_Buffer b(nullptr, 8, true);
  // Seven is the most that fits in eight bytes, as one is kept for the closing zero.
  ASSERT_EQ(b.write("1234567", 7), 7u);
  b.consume(7);
  ASSERT_EQ(b.size(), 0u);
  EXPECT_EQ(b.write("abcdef", 6), 6u);
  EXPECT_EQ(content(b), "abcdef");
  EXPECT_LE(b.write_ptr(), b.data() + b.capacity() - 1);
}

TEST(MemoryBufferTest, GrowthKeepsOnlyUnreadBytes) {
  Memory_Buffer b(nullptr, 4, true);
  b.write("xyz", 3);
  b.consume(1);
  // Two unread bytes and ten new ones outgrow the block of four; the consumed x is not carried
  // over.
  b.write("0123456789", 10);
  EXPECT_EQ(content(b), "yz0123456789");
  EXPECT_EQ(b.read_ptr(), b.data());
  EXPECT_EQ(b.reserve(2), b.capacity());  // never shrinks
}

TEST(MemoryBufferTest, CopiesAreDeepAndIndependent) {
  Memory_Buffer a;
  a.write("hello", 5);
  a.consume(1);
  Memory_Buffer copy(a);
  Memory_Buffer assigned;
  assigned.write("old", 3);
  assigned = a;
  a.write("!", 1);
  EXPECT_EQ(content(copy), "ello");
  EXPECT_EQ(content(assigned), "ello");
  EXPECT_NE(copy.data(), a.data());
  EXPECT_NE(assigned.data(), a.data());
  assigned = assigned;
  EXPECT_EQ(content(assigned), "ello");
}

TEST(MemoryBufferTest, CallerBlockIsNotFreedAndIsLeftWhenGrowing) {
  char block[4] = {};
  Memory_Buffer b(block, sizeof block, false);
  b.write("ab", 2);
  EXPECT_EQ(b.data(), block);
  // Six bytes and the zero no longer fit in four, so the buffer moves to a block it owns.
  b.write("cdef", 4);
  EXPECT_NE(b.data(), block);
  EXPECT_TRUE(b.owns());
  EXPECT_EQ(content(b), "abcdef");
}

TEST(ChunkArenaTest, HandsOutPiecesAndReusesReleasedChunks) {
  alignas(16) char first[256];
  Chunk_Arena arena(64, sizeof first, first);
  char* a = static_cast<char*>(arena.allocate(10));
  char* b = static_cast<char*>(arena.allocate(10));
  EXPECT_TRUE(a >= first && a < first + sizeof first);
  EXPECT_EQ(b, a + 10);
  char* big = static_cast<char*>(arena.allocate(1000));  // a chunk of its own
  ASSERT_NE(big, nullptr);
  std::memset(big, 1, 1000);
  EXPECT_NE(arena.allocate_fresh(10), a);  // the first chunk is in use
  arena.release(a);
  // Releasing one piece frees its whole chunk, even though b was cut from it too.
  EXPECT_EQ(arena.allocate_fresh(10), a);
  arena.reset();
  // After reset() the arena starts again at the front of the first chunk.
  EXPECT_EQ(arena.allocate(5), a);
}

}  // namespace
