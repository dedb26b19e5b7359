#pragma once
// A zip archive written with plain write(2) calls: entries are stored
// (uncompressed), their CRC and sizes patched in with pwrite once known. Safe
// to use from a crashing process, where no compressor or allocator may run.
#include "platform/crash/crash_clock.h"

#include <cstddef>
#include <cstdint>

namespace platform {

// Where the crash writers put their bytes.
class byte_sink {
 public:
  virtual bool write(const void* data, size_t length) = 0;

 protected:
  ~byte_sink() = default;
};

uint32_t crc32_update(uint32_t crc, const void* data, size_t length);

class stored_zip : public byte_sink {
 public:
  static constexpr int max_entries = 8;

  // Writes into `fd` from its current start (the caller opened it truncated).
  explicit stored_zip(int fd);

  // Starts an entry; the bytes written next belong to it.
  bool begin_entry(const char* name, const civil_time& modified);
  bool write(const void* data, size_t length) override;
  bool end_entry();
  // Writes the central directory; the archive is complete afterwards.
  bool finish();

  bool failed() const { return failed_; }

 private:
  struct entry {
    char name[128];
    uint16_t name_length;
    uint16_t dos_time;
    uint16_t dos_date;
    uint32_t crc;
    uint32_t size;
    uint32_t header_offset;
  };

  bool put(const void* data, size_t length);

  int fd_;
  uint32_t offset_ = 0;
  entry entries_[max_entries];
  int count_ = 0;
  bool open_ = false;
  bool failed_ = false;
};

}  // namespace platform
