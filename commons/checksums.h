#pragma once
// Check sums and a string hash.
#include <cstdint>

namespace qel {
namespace utils {

// CRC-32 of IEEE 802.3 (reflected, initial and final value all ones).
uint32_t crc32(const unsigned char* data, unsigned len);
// CRC-32C (Castagnoli), continuing from crc with no inversion at either end.
uint32_t crc32c_update(uint32_t crc, const unsigned char* data, unsigned len);
// The ELF (PJW) hash of a NUL-terminated text, 31 bits.
uint32_t elf_hash(const char* text);

}  // namespace utils
}  // namespace qel
