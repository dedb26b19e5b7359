/*
 * Computes two CRCs and a string hash. The plain CRC is left to the platform's routine, while the
 * Castagnoli one goes byte by byte through a table built on first use.
 */
#include "commons/checksums.h"

#include "platform/crash/stored_zip.h"

namespace qel {
namespace utils {

namespace {

struct crc32c_table {
  uint32_t entries[256];
  crc32c_table() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0x82F63B78u ^ (c >> 1) : c >> 1;
      entries[i] = c;
    }
  }
};

}  // namespace

uint32_t crc32(const unsigned char* data, unsigned len) {
  return data ? platform::crc32_update(0, data, len) : 0;
}

// The running crc carries the whole state, so feeding a buffer in pieces gives the same value as
// feeding it at once.
uint32_t crc32c_update(uint32_t crc, const unsigned char* data, unsigned len) {
  static const crc32c_table table;
  for (unsigned i = 0; data && i < len; ++i) crc = table.entries[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t elf_hash(const char* text) {
  uint32_t hash = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p) {
    hash = (hash << 4) + *p;
    // Bits 28 to 31 are folded into bits 4 to 7 and then cleared, so the next shift by four drops
    // no bits.
    const uint32_t high = hash & 0xF0000000u;
    if (high) hash ^= high >> 24;
    hash &= ~high;
  }
  return hash & 0x7FFFFFFFu;
}

}  // namespace utils
}  // namespace qel
