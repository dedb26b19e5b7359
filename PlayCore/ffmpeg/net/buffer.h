#pragma once
// One block of downloaded bytes and the byte range of the resource it covers,
// passed between the HTTP connection, the block cache and the online sources.
#include <boost/asio/streambuf.hpp>

#include <cstdint>
#include <memory>

namespace zorvi {

class buffer : public boost::asio::streambuf {
 public:
  buffer() = default;
  buffer(int64_t start, int64_t end, uint32_t id) : start_(start), end_(end), id_(id) {}

  int64_t get_start() const { return start_; }
  int64_t set_start(int64_t v) { return start_ = v; }
  int64_t get_end() const { return end_; }
  int64_t set_end(int64_t v) { return end_ = v; }
  uint32_t get_id() const { return id_; }
  uint32_t set_id(uint32_t v) { return id_ = v; }

  // Drops the first n readable bytes (all of them when fewer are left).
  void consume(int n);

  // A copy of the first n readable bytes of src, which stays unchanged. Null
  // when n is 0, src is empty, n is above its readable bytes, or the copy
  // could not be made whole.
  static std::unique_ptr<buffer> take_front(boost::asio::streambuf& src, unsigned n);
  // The readable bytes of src beyond its first n, moved out: src keeps exactly
  // its first n. Null, src unchanged, when n is 0, nothing lies beyond n, or
  // the copy could not be made whole.
  static std::unique_ptr<buffer> take_tail(boost::asio::streambuf& src, unsigned n);

 private:
  int64_t start_ = 0;
  int64_t end_ = 0;
  uint32_t id_ = 0;
};

}  // namespace zorvi
