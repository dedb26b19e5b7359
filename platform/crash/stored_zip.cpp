/*
 * Builds a zip archive front to back on a descriptor while remembering each entry in a fixed
 * table. The order is begin_entry, any number of writes, end_entry, repeated for up to eight
 * entries, then finish. CRC and sizes accumulate during the writes and are patched into the local
 * header when the entry closes; finish repeats them in the central directory. offset_ mirrors the
 * file position and supplies the archive's offsets, and once failed_ is set no more bytes are
 * appended.
 */
#include "platform/crash/stored_zip.h"

#include "platform/crash/safe_text.h"

#include <array>
#include <cerrno>
#include <unistd.h>

namespace platform {
namespace {

// Each entry is the effect of shifting one byte through the reflected CRC-32 polynomial. For n =
// 128, seven shifts bring the bit down to 1 and the eighth gives 0xEDB88320. It is evaluated at
// compile time, so a crashing process just reads the table.
constexpr std::array<uint32_t, 256> make_crc_table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> crc_table = make_crc_table();

// Little-endian field writer for the fixed-size headers.
struct header {
  // Large enough for the longest record built here, the 46-byte directory entry; the writers do
  // not check the bound.
  unsigned char bytes[64];
  size_t size = 0;
  void u16(uint32_t v) {
    bytes[size++] = static_cast<unsigned char>(v);
    bytes[size++] = static_cast<unsigned char>(v >> 8);
  }
  // Low half first, so 0x04034B50 becomes the bytes 50 4B 03 04.
  void u32(uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
};

uint16_t dos_time(const civil_time& t) {
  // Packs hour, minute and two-second units: 13:45:30 is 26624 + 1440 + 15 = 28079. Odd seconds
  // round down.
  return static_cast<uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
}

uint16_t dos_date(const civil_time& t) {
  // The format counts years from 1980, so earlier years are stored as 1980 instead of going
  // negative.
  int year = t.year < 1980 ? 0 : t.year - 1980;
  return static_cast<uint16_t>((year << 9) | (t.month << 5) | t.day);
}

bool pwrite_fully(int fd, const void* data, size_t length, off_t offset) {
  const char* p = static_cast<const char*>(data);
  while (length > 0) {
    ssize_t n = ::pwrite(fd, p, length, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    length -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

}  // namespace

uint32_t crc32_update(uint32_t crc, const void* data, size_t length) {
  const auto* p = static_cast<const unsigned char*>(data);
  // Inverting on entry and exit lets calls be chained: start with 0, and "ab" followed by "c"
  // gives the same CRC as "abc".
  crc = ~crc;
  for (size_t i = 0; i < length; ++i) crc = crc_table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

stored_zip::stored_zip(int fd) : fd_(fd) {}

bool stored_zip::put(const void* data, size_t length) {
  // After a failed write the real file position is unknown, so later offsets would be wrong; the
  // failure is permanent.
  if (failed_) return false;
  if (!write_fully(fd_, data, length)) {
    failed_ = true;
    return false;
  }
  offset_ += static_cast<uint32_t>(length);
  return true;
}

bool stored_zip::begin_entry(const char* name, const civil_time& modified) {
  if (open_ || count_ == max_entries) return false;
  entry& e = entries_[count_];
  e.name_length = static_cast<uint16_t>(safe_copy(e.name, sizeof e.name, name));
  e.dos_time = dos_time(modified);
  e.dos_date = dos_date(modified);
  e.crc = 0;
  e.size = 0;
  // Taken before the header is written, because both the patch and the directory need the position
  // of its first byte.
  e.header_offset = offset_;
  header h;
  h.u32(0x04034B50);
  h.u16(20);  // version needed: 2.0
  h.u16(0);   // flags
  h.u16(0);   // stored
  h.u16(e.dos_time);
  h.u16(e.dos_date);
  h.u32(0);  // crc, patched by end_entry
  h.u32(0);  // compressed size, patched
  h.u32(0);  // size, patched
  h.u16(e.name_length);
  h.u16(0);  // extra length
  if (!put(h.bytes, h.size) || !put(e.name, e.name_length)) return false;
  open_ = true;
  return true;
}

bool stored_zip::write(const void* data, size_t length) {
  if (!open_ || !put(data, length)) return false;
  entry& e = entries_[count_];
  e.crc = crc32_update(e.crc, data, length);
  e.size += static_cast<uint32_t>(length);
  return true;
}

bool stored_zip::end_entry() {
  if (!open_) return false;
  open_ = false;
  // The entry counts as closed even if patching fails; failed_ then makes finish return false.
  entry& e = entries_[count_++];
  header h;
  h.u32(e.crc);
  h.u32(e.size);
  h.u32(e.size);
  // The CRC field follows 14 bytes: a 4-byte signature and five 2-byte fields. pwrite leaves the
  // file position alone, so appending continues at the end.
  if (!pwrite_fully(fd_, h.bytes, h.size, static_cast<off_t>(e.header_offset) + 14)) {
    failed_ = true;
    return false;
  }
  return !failed_;
}

bool stored_zip::finish() {
  if (open_ && !end_entry()) return false;
  // Taken after the last entry is closed and before the directory grows offset_; the difference is
  // the directory size stored in the end record.
  uint32_t directory_offset = offset_;
  for (int i = 0; i < count_; ++i) {
    const entry& e = entries_[i];
    header h;
    h.u32(0x02014B50);
    h.u16(0x0314);  // made by: Unix, 2.0
    h.u16(20);
    h.u16(0);
    h.u16(0);
    h.u16(e.dos_time);
    h.u16(e.dos_date);
    h.u32(e.crc);
    h.u32(e.size);
    h.u32(e.size);
    h.u16(e.name_length);
    h.u16(0);  // extra
    h.u16(0);  // comment
    h.u16(0);  // disk
    h.u16(0);  // internal attributes
    h.u32(0100600u << 16);  // external: regular file, rw-------
    h.u32(e.header_offset);
    if (!put(h.bytes, h.size) || !put(e.name, e.name_length)) return false;
  }
  header end;
  end.u32(0x06054B50);
  end.u16(0);
  end.u16(0);
  end.u16(static_cast<uint32_t>(count_));
  end.u16(static_cast<uint32_t>(count_));
  end.u32(offset_ - directory_offset);
  end.u32(directory_offset);
  end.u16(0);
  return put(end.bytes, end.size);
}

}  // namespace platform
