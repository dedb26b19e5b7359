#pragma once
// A growable byte block with separate read and write positions. After write()
// the byte at the write position is 0, so text content reads as a C string.
#include <cstdint>

namespace qel {
namespace common {

class Memory_Buffer {
 public:
  Memory_Buffer() = default;
  // Takes `data` (allocates `size` zeroed bytes when null) with empty content.
  Memory_Buffer(void* data, unsigned size, bool owns);
  // Copies hold their own block with the unread bytes of the original.
  Memory_Buffer(const Memory_Buffer& other);
  Memory_Buffer& operator=(const Memory_Buffer& other);
  ~Memory_Buffer();

  void reset(void* data, unsigned size, bool owns);
  // Grows the block to n bytes, keeping the unread bytes at its start; the new
  // capacity, or 0 when the allocation fails (buffer unchanged).
  unsigned reserve(unsigned n);
  // Makes room for n more bytes at the write position; false when the block
  // cannot grow (buffer unchanged).
  bool ensure_free_space(unsigned n);
  unsigned size() const { return unsigned(write_ - read_); }
  unsigned free_space() const { return unsigned(data_ + capacity_ - write_); }
  // The caller wrote n bytes in place at write_ptr().
  void commit(unsigned n) { write_ += n; }
  // Marks n unread bytes as read.
  void consume(unsigned n) { read_ += n < size() ? n : size(); }
  // The content becomes n bytes from the read position; the caller made room.
  void resize(unsigned n) { write_ = read_ + n; }
  // Empties the content; the block stays.
  void clear() { read_ = write_ = data_; }
  void compact();
  // Appends n bytes and a 0 byte behind them; n, or 0 when the block cannot grow.
  unsigned write(const void* src, unsigned n);
  void swap(Memory_Buffer& other);

  char* data() const { return data_; }
  unsigned capacity() const { return capacity_; }
  char* read_ptr() const { return read_; }
  char* write_ptr() const { return write_; }
  bool owns() const { return owns_; }

 private:
  char* data_ = nullptr;
  uint32_t capacity_ = 0;
  char* read_ = nullptr;
  char* write_ = nullptr;
  bool owns_ = false;
};

}  // namespace common
}  // namespace qel
