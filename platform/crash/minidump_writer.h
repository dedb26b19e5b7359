#pragma once
// The crash dump (stands for MiniDumpWriteDump). A small binary file of our
// own, written with async-signal-safe calls only:
//   "VLRDUMP1", then streams, each {u32 type, u32 0, u64 length, bytes}:
//   1 process  {u32 dump type, u32 pid, u32 tid, i64 unix time, u32 signal, i32 si_code}
//   2 exception {u32 code, u32 flags, u64 address, u32 count, u32 0, u64 params[4]}
//   3 registers (the context's general registers as the kernel stores them)
//   4 stack    {u64 start address, bytes from below the stack pointer, up to 64 KiB}
//   5 frames   {u64 pc} per frame of the walk
//   6 module   {u64 base, u64 size, path} one stream per loaded module
//   7 maps     a piece of /proc/self/maps (several streams, in order)
// All numbers little-endian. The stack is read with process_vm_readv on our
// own process, so an unmapped page ends the copy instead of faulting.
#include "platform/crash/exception_record.h"
#include "platform/crash/stored_zip.h"

#include <cstdint>

namespace platform {

constexpr size_t minidump_stack_bytes = 64 * 1024;

// Writes the dump of `info` (the crashing thread's) into `sink`; one writer at
// a time (the dispatcher lets one crash through). False when a write failed.
bool write_minidump(byte_sink& sink, const exception_info& info, uint32_t dump_type);

// Plain file sink for an open descriptor.
class fd_sink : public byte_sink {
 public:
  explicit fd_sink(int fd) : fd_(fd) {}
  bool write(const void* data, size_t length) override;

 private:
  int fd_;
};

}  // namespace platform
