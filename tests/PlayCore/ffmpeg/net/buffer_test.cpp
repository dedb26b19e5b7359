/*
 * Checks a stream buffer that carries a byte range and a tag, and the two ways to split one. Each
 * test loads known digits through the write side of the buffer, splits or consumes them, then
 * compares what is left to read. The front split is expected to copy and leave its source alone,
 * while the tail split moves bytes out and shortens the source. Both report refusal with an empty
 * result, so the tests assert the pointer before they dereference it.
 */
#include "PlayCore/ffmpeg/net/buffer.h"

#include <boost/asio/buffers_iterator.hpp>
#include <gtest/gtest.h>

#include <istream>
#include <iterator>
#include <string>

namespace {

// Bytes become readable only on commit, which takes the count that buffer_copy returns.
void fill(boost::asio::streambuf& b, const std::string& bytes) {
  auto room = b.prepare(bytes.size());
  b.commit(boost::asio::buffer_copy(room, boost::asio::buffer(bytes)));
}

// Looks through data() without consuming, so a test can check the same buffer repeatedly.
std::string readable(const boost::asio::streambuf& b) {
  auto d = b.data();
  return std::string(boost::asio::buffers_begin(d), boost::asio::buffers_end(d));
}

TEST(Buffer, RangeAndTag) {
  zorvi::buffer b(1000, 1999, 7);
  EXPECT_EQ(1000, b.get_start());
  EXPECT_EQ(1999, b.get_end());
  EXPECT_EQ(7u, b.get_id());
  // The range is only a label: 1000 to 1999 is set, yet no bytes are held.
  EXPECT_EQ(0u, b.size());
  // 64-bit offsets beyond 4 GiB hold.
  EXPECT_EQ(int64_t{1} << 40, b.set_start(int64_t{1} << 40));
  EXPECT_EQ(int64_t{1} << 41, b.set_end(int64_t{1} << 41));
  EXPECT_EQ(0xFFFFFFFFu, b.set_id(0xFFFFFFFFu));
  EXPECT_EQ(int64_t{1} << 40, b.get_start());

  zorvi::buffer plain;
  EXPECT_EQ(0, plain.get_start());
  EXPECT_EQ(0, plain.get_end());
  EXPECT_EQ(0u, plain.get_id());
}

TEST(Buffer, ConsumeDropsFrontBytesOnly) {
  zorvi::buffer b;
  fill(b, "0123456789");
  b.consume(3);
  EXPECT_EQ("3456789", readable(b));
  // A negative count must be ignored; turned into an unsigned size it would empty the buffer.
  b.consume(-5);
  b.consume(0);
  EXPECT_EQ("3456789", readable(b));
  b.consume(100);
  EXPECT_EQ(0u, b.size());
}

TEST(Buffer, TakeFrontCopiesAndLeavesSourceAlone) {
  boost::asio::streambuf src;
  fill(src, "0123456789");
  auto front = zorvi::buffer::take_front(src, 4);
  ASSERT_TRUE(front);
  EXPECT_EQ("0123", readable(*front));
  EXPECT_EQ("0123456789", readable(src));
  EXPECT_EQ(0, front->get_start());
  EXPECT_EQ(0, front->get_end());
  EXPECT_EQ(0u, front->get_id());

  // A count equal to the size is still valid here, unlike in take_tail.
  auto all = zorvi::buffer::take_front(src, 10);
  ASSERT_TRUE(all);
  EXPECT_EQ("0123456789", readable(*all));

  // After the source consumed some bytes, the front is counted from its get pointer.
  src.consume(6);
  auto rest = zorvi::buffer::take_front(src, 2);
  ASSERT_TRUE(rest);
  EXPECT_EQ("67", readable(*rest));
}

TEST(Buffer, TakeFrontRefusals) {
  boost::asio::streambuf empty;
  EXPECT_FALSE(zorvi::buffer::take_front(empty, 0));
  EXPECT_FALSE(zorvi::buffer::take_front(empty, 1));
  boost::asio::streambuf src;
  fill(src, "0123456789");
  EXPECT_FALSE(zorvi::buffer::take_front(src, 0));
  EXPECT_FALSE(zorvi::buffer::take_front(src, 11));
  EXPECT_EQ("0123456789", readable(src));
}

TEST(Buffer, TakeTailMovesBytesBeyondN) {
  boost::asio::streambuf src;
  fill(src, "0123456789");
  auto tail = zorvi::buffer::take_tail(src, 4);
  ASSERT_TRUE(tail);
  EXPECT_EQ("456789", readable(*tail));
  EXPECT_EQ(6u, tail->size());
  EXPECT_EQ("0123", readable(src));

  // Stream reads of the source stop at its new end too.
  std::istream in(&src);
  std::string read_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ("0123", read_back);

  // Writing after the split appends right after the kept bytes.
  fill(src, "ab");
  EXPECT_EQ("ab", readable(src));  // the four were read by the stream above
}

TEST(Buffer, TakeTailAfterPartialStreamRead) {
  boost::asio::streambuf src;
  fill(src, "0123456789");
  std::istream in(&src);
  char first[2];
  in.read(first, 2);  // the get area now spans the whole input
  // Two of ten bytes are read, so the count starts at '2': "234" stays and "56789" moves. The
  // stream's get area must shrink as well, or the stream would read on past the kept bytes.
  auto tail = zorvi::buffer::take_tail(src, 3);
  ASSERT_TRUE(tail);
  EXPECT_EQ("56789", readable(*tail));
  std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ("234", rest);
  fill(src, "xy");
  EXPECT_EQ("xy", readable(src));
}

TEST(Buffer, TakeTailRefusalsLeaveSourceUnchanged) {
  boost::asio::streambuf src;
  fill(src, "0123456789");
  EXPECT_FALSE(zorvi::buffer::take_tail(src, 0));
  // Keeping all ten bytes would leave an empty tail, which counts as a refusal.
  EXPECT_FALSE(zorvi::buffer::take_tail(src, 10));
  EXPECT_FALSE(zorvi::buffer::take_tail(src, 11));
  EXPECT_EQ("0123456789", readable(src));
  boost::asio::streambuf empty;
  EXPECT_FALSE(zorvi::buffer::take_tail(empty, 1));
}

TEST(Buffer, SplitsWorkOnBuffersThemselves) {
  zorvi::buffer body(500, 1499, 3);
  // The range 500 to 1499 covers 1000 bytes, so the last four are surplus.
  fill(body, std::string(1000, 'x') + "tail");
  auto tail = zorvi::buffer::take_tail(body, 1000);
  ASSERT_TRUE(tail);
  EXPECT_EQ("tail", readable(*tail));
  EXPECT_EQ(1000u, body.size());
  EXPECT_EQ(500, body.get_start());  // the range stays the caller's
}

}  // namespace
