#pragma once
// A stream over a memory buffer: its own or one the caller lends.
#include <cstdint>

#include "commons/io.h"
#include "commons/memory_buffer.h"

namespace qel {
namespace common {

class Memory_Io : public Io {
 public:
  explicit Memory_Io(uint16_t step = 1024);
  // Writable stream over `data` (allocated when null), starting empty.
  Memory_Io(void* data, unsigned size, bool owns);
  // Read-only stream whose content is the whole block.
  Memory_Io(const void* data, unsigned size, bool owns);
  // Works on the caller's buffer; with `append` the position starts at its end.
  Memory_Io(Memory_Buffer* buffer, bool append);
  Memory_Io(const Memory_Io&) = delete;
  Memory_Io& operator=(const Memory_Io&) = delete;
  ~Memory_Io() override = default;

  int read(void* dst, unsigned n) override;
  // -1 when read-only or when the block cannot grow (nothing written).
  int write(const void* src, unsigned n) override;
  // whence 1 counts from the end, 2 from the position, any other value from
  // the start; the result is clamped to [0, size].
  int64_t seek(int64_t offset, int whence) override;
  int64_t tell() override { return position; }
  int64_t size() override { return buffer->size(); }

  virtual bool set_size(unsigned n);
  bool ensure_capacity(unsigned n);
  void swap(Memory_Io& other);

  Memory_Buffer* get_buffer() const { return buffer; }

 private:
  // Bytes available from the buffer's read pointer to the end of its block.
  unsigned room_from_read() const;
  // Makes the block hold n bytes counted from the read pointer.
  bool make_room(unsigned n);

  uint16_t step;
  int32_t position = 0;
  bool read_only = false;
  Memory_Buffer* buffer;
  Memory_Buffer own_buffer;
};

}  // namespace common
}  // namespace qel
