/*
 * Builds big-endian numbers and counted strings on an Io's own read, write, size and tell. Each
 * number passes through a byte array and the exact transfers, which turn a short or failed
 * transfer into an Io_Exception. Strings travel as a 32-bit byte count followed by their bytes.
 */
#include "commons/io.h"

#include <vector>

namespace qel {
namespace common {

namespace {

template <class T>
T read_big_endian(Io& io) {
  unsigned char bytes[sizeof(T)];
  io.read_exact(bytes, sizeof bytes);
  T value = 0;
  // The bytes 0x12, 0x34 give 0x1234, whatever the host's byte order.
  for (unsigned char b : bytes) value = T(value << 8 | b);
  return value;
}

template <class T>
void write_big_endian(Io& io, T value) {
  unsigned char bytes[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * (sizeof(T) - 1 - i)));
  io.write_exact(bytes, sizeof bytes);
}

}  // namespace

// A position beyond the end counts as the end too.
bool Io::eof() { return size() <= tell(); }

uint8_t Io::read_u8() { return read_big_endian<uint8_t>(*this); }
uint16_t Io::read_u16() { return read_big_endian<uint16_t>(*this); }
uint32_t Io::read_u32() { return read_big_endian<uint32_t>(*this); }
uint64_t Io::read_u64() { return read_big_endian<uint64_t>(*this); }
void Io::write_u8(uint8_t value) { write_big_endian(*this, value); }
void Io::write_u16(uint16_t value) { write_big_endian(*this, value); }
void Io::write_u32(uint32_t value) { write_big_endian(*this, value); }
void Io::write_u64(uint64_t value) { write_big_endian(*this, value); }

std::string Io::read_string() {
  uint32_t count = read_u32();
  int64_t remaining = size() - tell();
  if (remaining < 0) remaining = 0;
  // Cutting the count to what is left keeps a damaged length from asking for up to 4 GiB.
  if (int64_t(count) > remaining) count = uint32_t(remaining);
  if (count == 0) return std::string();
  // The extra zero byte ends the text when the stored bytes contain none.
  std::vector<char> scratch(size_t(count) + 1, 0);
  read_exact(scratch.data(), count);
  return std::string(scratch.data());  // ends at the first zero byte
}

void Io::write_string(const std::string& text) {
  write_u32(uint32_t(text.size()));
  if (!text.empty()) write_exact(text.data(), unsigned(text.size()));
}

void Io::read_exact(void* dst, unsigned n) {
  int got = read(dst, n);
  // The sign is tested first, because -1 as unsigned would pass for a full read.
  if (got < 0 || unsigned(got) < n) throw Io_Exception("IO Error", "Read Io failure");
}

void Io::write_exact(const void* src, unsigned n) {
  int put = write(src, n);
  if (put < 0 || unsigned(put) < n) throw Io_Exception("IO Error", "Write Io failure");
}

}  // namespace common
}  // namespace qel
