/*
 * Keeps one block of bytes with a read and a write pointer; the unread content lies between them.
 * write() gets its room from ensure_free_space(), which first moves the content to the block's
 * start and calls reserve() only if that is not enough. Owned blocks end in std::free(), so a
 * block handed over with owns set must come from malloc or calloc.
 */
#include "commons/memory_buffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace qel {
namespace common {

Memory_Buffer::Memory_Buffer(void* data, unsigned size, bool owns) { reset(data, size, owns); }

Memory_Buffer::Memory_Buffer(const Memory_Buffer& other) { write(other.read_, other.size()); }

Memory_Buffer& Memory_Buffer::operator=(const Memory_Buffer& other) {
  if (this != &other) {
    // The swap leaves the old block to copy, whose destructor releases it.
    Memory_Buffer copy(other);
    swap(copy);
  }
  return *this;
}

Memory_Buffer::~Memory_Buffer() {
  if (owns_) std::free(data_);
}

void Memory_Buffer::reset(void* data, unsigned size, bool owns) {
  if (owns_) std::free(data_);
  data_ = static_cast<char*>(data);
  owns_ = owns;
  capacity_ = size;
  if (!data_ && size > 0) {
    data_ = static_cast<char*>(std::calloc(size, 1));
    owns_ = true;
    if (!data_) capacity_ = 0;
  }
  read_ = write_ = data_;
}

unsigned Memory_Buffer::reserve(unsigned n) {
  if (n <= capacity_) return capacity_;
  char* block = static_cast<char*>(std::calloc(n, 1));
  if (!block) return 0;
  unsigned used = size();
  if (used) std::memcpy(block, read_, used);
  if (owns_) std::free(data_);
  // Pointers taken earlier from data(), read_ptr() or write_ptr() are stale from here on.
  data_ = block;
  owns_ = true;
  capacity_ = n;
  read_ = data_;
  write_ = data_ + used;
  return n;
}

void Memory_Buffer::compact() {
  if (read_ == data_) return;
  unsigned used = size();
  if (used) std::memmove(data_, read_, used);
  read_ = data_;
  write_ = data_ + used;
}

bool Memory_Buffer::ensure_free_space(unsigned n) {
  if (free_space() >= n) return true;
  // With capacity 16, read at 10 and write at 14, a request for 8 finds 2 free; compacting makes
  // that 12, with no allocation.
  compact();  // also brings a fully read buffer back to the block's start
  if (free_space() >= n) return true;
  unsigned long long wanted = (unsigned long long)size() + n;
  if (wanted > 0xFFFFFFFFull) return false;
  return reserve(unsigned(wanted)) != 0;
}

unsigned Memory_Buffer::write(const void* src, unsigned n) {
  // The extra byte is for the closing 0, which size() does not count; for 0xFFFFFFFF, n + 1 would
  // wrap to 0.
  if (n == 0xFFFFFFFFu || !ensure_free_space(n + 1)) return 0;
  if (n) std::memcpy(write_, src, n);
  write_ += n;
  *write_ = 0;
  return n;
}

void Memory_Buffer::swap(Memory_Buffer& other) {
  std::swap(data_, other.data_);
  std::swap(capacity_, other.capacity_);
  std::swap(read_, other.read_);
  std::swap(write_, other.write_);
  std::swap(owns_, other.owns_);
}

}  // namespace common
}  // namespace qel
