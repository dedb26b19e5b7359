#pragma once
// Abstract byte stream with big-endian typed reads and writes, length-prefixed
// strings and exact transfers that throw Io_Exception when short.
#include <cstdint>
#include <exception>
#include <string>

namespace qel {
namespace common {

class Io_Exception : public std::exception {
 public:
  Io_Exception(const std::string& first, const std::string& second) : message(first + ":  " + second) {}
  ~Io_Exception() override = default;
  const char* what() const noexcept override { return message.c_str(); }

 private:
  std::string message;
};

class Io {
 public:
  virtual ~Io() = default;

  // Bytes read, 0 at the end, -1 on error.
  virtual int read(void* dst, unsigned n) = 0;
  // Bytes written or -1.
  virtual int write(const void* src, unsigned n) = 0;
  virtual int64_t seek(int64_t offset, int whence) = 0;
  virtual int64_t tell() = 0;
  virtual int64_t size() = 0;
  virtual bool eof();

  virtual uint8_t read_u8();
  virtual uint16_t read_u16();
  virtual uint32_t read_u32();
  virtual uint64_t read_u64();
  virtual void write_u8(uint8_t value);
  virtual void write_u16(uint16_t value);
  virtual void write_u32(uint32_t value);
  virtual void write_u64(uint64_t value);
  // A 32-bit big-endian byte count, then the bytes (no terminator).
  virtual std::string read_string();
  virtual void write_string(const std::string& text);
  virtual void read_exact(void* dst, unsigned n);
  virtual void write_exact(const void* src, unsigned n);
};

}  // namespace common
}  // namespace qel
