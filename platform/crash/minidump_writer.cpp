/*
 * Serialises the state of a crash into a sequence of length-prefixed binary streams pushed through
 * a byte_sink, so the same code can fill a plain file or a zip entry. write_minidump emits the
 * magic, then process, exception, registers, stack, frames, modules and maps in that order, each
 * built from fixed-size storage. Because a length goes out before its bytes and the sink cannot
 * seek back, each part is gathered or counted first. A failed sink write makes the result false,
 * while data that cannot be obtained merely leaves its stream out.
 */
#include "platform/crash/minidump_writer.h"

#include "platform/crash/safe_text.h"
#include "platform/crash/stack_walk.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

namespace platform {
namespace {

enum stream_type : uint32_t {
  stream_process = 1,
  stream_exception = 2,
  stream_registers = 3,
  stream_stack = 4,
  stream_frames = 5,
  stream_module = 6,
  stream_maps = 7,
};

constexpr size_t max_dump_frames = 256;
// Static so that the crash path needs no allocation; one dump at a time.
unsigned char stack_copy[minidump_stack_bytes];
stack_frame dump_frames[max_dump_frames];

// Writes 16 bytes: type, a zero word and the 64-bit length. The caller must then write exactly
// `length` bytes, or a reader loses its place for all later streams.
bool stream_header(byte_sink& sink, uint32_t type, uint64_t length) {
  uint32_t head[2] = {type, 0};
  return sink.write(head, sizeof head) && sink.write(&length, sizeof length);
}

bool stream(byte_sink& sink, uint32_t type, const void* data, uint64_t length) {
  return stream_header(sink, type, length) && (length == 0 || sink.write(data, length));
}

// Carries the sink through for_each_module's untyped user pointer. `ok` latches the first failure,
// since the visitor has no way to stop the iteration.
struct module_context {
  byte_sink* sink;
  bool ok = true;
};

void write_module(const module_entry& module, void* raw) {
  auto* context = static_cast<module_context*>(raw);
  uint64_t head[2] = {module.base, module.size};
  size_t path_length = safe_strlen(module.path);
  // The && chain starts with the old `ok`, so after one failed write the remaining modules write
  // nothing. The path has no terminator; its length is the stream length minus 16.
  context->ok = context->ok && stream_header(*context->sink, stream_module, sizeof head + path_length) &&
                context->sink->write(head, sizeof head) &&
                context->sink->write(module.path, path_length);
}

bool write_maps(byte_sink& sink) {
  int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  // A maps file that cannot be opened is not a failed dump, because everything before it is
  // already written.
  if (fd < 0) return true;
  char piece[4096];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(fd, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // The total size is unknown in advance, so each read becomes its own stream: a read of 1200
    // bytes gives one stream of length 1200.
    ok = stream(sink, stream_maps, piece, static_cast<uint64_t>(n));
    if (!ok) break;
  }
  ::close(fd);
  return ok;
}

}  // namespace

bool fd_sink::write(const void* data, size_t length) { return write_fully(fd_, data, length); }

bool write_minidump(byte_sink& sink, const exception_info& info, uint32_t dump_type) {
  if (!sink.write("VLRDUMP1", 8)) return false;

  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const exception_record* record = info.record;
  // Packed so the bytes match the documented layout. Natural alignment would put 4 bytes of
  // padding before `time` and make the stream 32 bytes instead of 28.
  struct __attribute__((packed)) {
    uint32_t dump_type, pid, tid;
    int64_t time;
    uint32_t signal;
    int32_t si_code;
  } process = {dump_type, static_cast<uint32_t>(getpid()),
               static_cast<uint32_t>(::syscall(SYS_gettid)), static_cast<int64_t>(now.tv_sec),
               static_cast<uint32_t>(record ? record->signal : 0), record ? record->si_code : 0};
  if (!stream(sink, stream_process, &process, sizeof process)) return false;

  if (record) {
    struct __attribute__((packed)) {
      uint32_t code, flags;
      uint64_t address;
      uint32_t count, reserved;
      uint64_t params[exception_max_params];
    } exception = {record->code, record->flags, record->address,
                   static_cast<uint32_t>(record->param_count), 0, {}};
    // All four slots are copied, whatever `count` says, so the stream has a fixed size of 56
    // bytes.
    for (int i = 0; i < exception_max_params; ++i) exception.params[i] = record->params[i];
    if (!stream(sink, stream_exception, &exception, sizeof exception)) return false;
  }

  if (info.context) {
    const mcontext_t& registers = info.context->uc_mcontext;
#if defined(__x86_64__)
    if (!stream(sink, stream_registers, registers.gregs, sizeof registers.gregs)) return false;
#else
    if (!stream(sink, stream_registers, &registers, sizeof registers)) return false;
#endif
    // From a little below the stack pointer (the red zone) upwards.
    uintptr_t start = context_stack_pointer(info.context) - 128;
    struct iovec local = {stack_copy, sizeof stack_copy};
    struct iovec remote = {reinterpret_cast<void*>(start), sizeof stack_copy};
    // The copy goes through a buffer because the stream length depends on how much was readable. A
    // short copy gives a shorter stream; an error or zero bytes gives none.
    ssize_t copied = ::process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    if (copied > 0) {
      uint64_t address = start;
      if (!stream_header(sink, stream_stack, sizeof address + static_cast<uint64_t>(copied)) ||
          !sink.write(&address, sizeof address) || !sink.write(stack_copy, static_cast<size_t>(copied)))
        return false;
    }
  }

  // With a null context this walks from the current call, so a dump made without a signal still
  // has frames. Twelve frames announce 96 bytes.
  size_t count = walk_stack(info.context, dump_frames, max_dump_frames);
  if (!stream_header(sink, stream_frames, count * sizeof(uint64_t))) return false;
  for (size_t i = 0; i < count; ++i) {
    uint64_t pc = dump_frames[i].pc;
    if (!sink.write(&pc, sizeof pc)) return false;
  }

  module_context modules{&sink};
  for_each_module(write_module, &modules);
  if (!modules.ok) return false;
  return write_maps(sink);
}

}  // namespace platform
