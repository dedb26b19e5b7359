/*
 * Reads and writes at a position counted from the buffer's read pointer, not from the start of its
 * block. write() and set_size() go through make_room(), which closes the gap before the read
 * pointer and lets ensure_capacity() grow the block. Reading moves only the position and consumes
 * nothing from the buffer.
 */
#include "commons/memory_io.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qel {
namespace common {

Memory_Io::Memory_Io(uint16_t step_bytes) : step(step_bytes), buffer(&own_buffer) {}

Memory_Io::Memory_Io(void* data, unsigned size, bool owns)
    : step(1024), buffer(&own_buffer), own_buffer(data, size, owns) {}

Memory_Io::Memory_Io(const void* data, unsigned size, bool owns)
    : step(1024), read_only(true), buffer(&own_buffer), own_buffer(const_cast<void*>(data), size, owns) {
  if (data && size) own_buffer.commit(size);
}

Memory_Io::Memory_Io(Memory_Buffer* lent, bool append) : step(1024), buffer(lent) {
  if (append) position = int32_t(buffer->size());
}

int Memory_Io::read(void* dst, unsigned n) {
  if (!buffer->data()) return -1;
  unsigned content = buffer->size();
  // A lent buffer can shrink between calls; testing first keeps the subtraction below from
  // wrapping.
  if (unsigned(position) >= content) return 0;
  unsigned count = std::min(n, content - unsigned(position));
  std::memcpy(dst, buffer->read_ptr() + position, count);
  position += int32_t(count);
  return int(count);
}

unsigned Memory_Io::room_from_read() const {
  return buffer->data() ? unsigned(buffer->data() + buffer->capacity() - buffer->read_ptr()) : 0;
}

bool Memory_Io::make_room(unsigned n) {
  // With capacity 1024 and the read pointer at 100, 924 bytes are in reach; 1000 fit after
  // compact() without growing.
  if (n <= room_from_read()) return true;
  if (buffer->data()) buffer->compact();  // positions count from the read pointer
  return ensure_capacity(n);
}

int Memory_Io::write(const void* src, unsigned n) {
  if (read_only) return -1;
  // Summed in 64 bits and held to 0x7FFFFFFF because position is an int32_t.
  unsigned long long end = (unsigned long long)position + n;
  if (end > 0x7FFFFFFFull || !make_room(unsigned(end))) return -1;
  if (n) std::memcpy(buffer->read_ptr() + position, src, n);
  position += int32_t(n);
  // Only the part past the old end is new content: 5 bytes at position 8 of 10 commit 3.
  if (unsigned(position) > buffer->size()) buffer->commit(unsigned(position) - buffer->size());
  return int(n);
}

int64_t Memory_Io::seek(int64_t offset, int whence) {
  int64_t content = buffer->size();
  int64_t target = whence == 1 ? content + offset : whence == 2 ? position + offset : offset;
  position = int32_t(std::clamp<int64_t>(target, 0, content));
  return position;
}

bool Memory_Io::set_size(unsigned n) {
  if (read_only || !make_room(n)) return false;
  buffer->resize(n);
  if (unsigned(position) > n) position = int32_t(n);
  return true;
}

bool Memory_Io::ensure_capacity(unsigned n) {
  if (n <= buffer->capacity()) return true;
  unsigned long long wanted = n;
  // Rounds up to whole steps: 1500 with step 1024 becomes 2048. A step of 0 asks for the exact
  // size.
  if (step) wanted = (wanted + step - 1) / step * step;
  if (wanted > 0xFFFFFFFFull) return false;
  return buffer->reserve(unsigned(wanted)) >= n;
}

void Memory_Io::swap(Memory_Io& other) {
  std::swap(step, other.step);
  std::swap(position, other.position);
  std::swap(read_only, other.read_only);
  // The buffer pointer is not exchanged: in a stream with its own block it points at that object's
  // own_buffer.
  own_buffer.swap(other.own_buffer);
}

}  // namespace common
}  // namespace qel
