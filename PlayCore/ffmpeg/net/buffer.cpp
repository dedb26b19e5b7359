#include "PlayCore/ffmpeg/net/buffer.h"

#include <climits>
#include <new>
#include <stdexcept>

namespace zorvi {

namespace {

// Copies `length` bytes of src's readable bytes, from `offset` on, into a new
// buffer: room reserved first, one write, the written count checked.
std::unique_ptr<buffer> copy_range(boost::asio::streambuf& src, std::size_t offset, std::size_t length) {
  std::unique_ptr<buffer> out;
  try {
    out.reset(new buffer());
    auto room = out->prepare(length);
    auto from = src.data() + offset;
    const std::size_t written = boost::asio::buffer_copy(room, from, length);
    out->commit(written);
    if (written != length) out.reset();
  } catch (const std::bad_alloc&) {
    out.reset();
  } catch (const std::length_error&) {
    out.reset();
  }
  return out;
}

// Moves a stream buffer's put pointer back over its last readable bytes, and
// the end of its get area with it, so that stream reads stop there too.
struct put_area : boost::asio::streambuf {
  static void drop_last(boost::asio::streambuf& b, std::size_t count) {
    while (count > 0) {
      const int step = count > INT_MAX ? INT_MAX : static_cast<int>(count);
      (b.*(&put_area::pbump))(-step);
      count -= static_cast<std::size_t>(step);
    }
    char* get_end = (b.*(&put_area::pptr))();
    char* get_from = (b.*(&put_area::gptr))();
    if ((b.*(&put_area::egptr))() > get_end) (b.*(&put_area::setg))((b.*(&put_area::eback))(), get_from, get_end);
  }
};

}  // namespace

void buffer::consume(int n) {
  if (n > 0) boost::asio::streambuf::consume(static_cast<std::size_t>(n));
}

std::unique_ptr<buffer> buffer::take_front(boost::asio::streambuf& src, unsigned n) {
  if (n == 0 || src.size() == 0 || n > src.size()) return nullptr;
  return copy_range(src, 0, n);
}

std::unique_ptr<buffer> buffer::take_tail(boost::asio::streambuf& src, unsigned n) {
  if (n == 0 || src.size() <= n) return nullptr;
  const std::size_t beyond = src.size() - n;
  std::unique_ptr<buffer> out = copy_range(src, n, beyond);
  if (out) put_area::drop_last(src, beyond);
  return out;
}

}  // namespace zorvi
