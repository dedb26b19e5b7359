#pragma once
// The process-wide logger: filters by a level mask, prefixes level name, local
// time and thread id, and delivers each line to standard output, the debugger
// channel (standard error here), a rotating log file and a memory ring.
// Safe to call from any thread; the instance reached through the singleton is
// never destroyed, so calls during static destruction still work.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "commons/module.h"
#include "commons/singleton.h"

namespace boost {
namespace asio {
class io_context;
}
}  // namespace boost

namespace qel {
namespace common {

// Level bits of a message.
enum Log_Level : unsigned {
  LM_DEBUG = 1,
  LM_INFO = 2,
  LM_WARNING = 4,
  LM_ERROR = 8,
  LM_STATUS = 32,        // no prefix
  LM_CONSOLE_ONLY = 64,  // standard output and nowhere else
};

// Output bits of `targets`.
enum Log_Target : unsigned {
  LOG_STDOUT = 1,
  LOG_APPEND = 2,
  LOG_FILE = 4,
  LOG_SYSLOG = 8,
  LOG_DEBUGGER = 16,
  LOG_MEMORY = 32,
  LOG_DEBUG_SERVER = 64,
  LOG_ASYNC = 128,
  LOG_CUSTOM = 256,
};

// Prefix parts of `prefix_flags`.
enum Log_Prefix : unsigned { LOG_PREFIX_LEVEL = 1, LOG_PREFIX_TIME = 2, LOG_PREFIX_THREAD = 8 };

class Log_Manager : public Module {
 public:
  // A line of the file counts toward rotation once this many bytes were written.
  static constexpr uint64_t kRotateBytes = 104857600;
  static constexpr int kPredecessors = 9;
  static constexpr size_t kRingLimit = 65536;
  static constexpr size_t kRingKeepFrom = 21845;

  Log_Manager() = default;
  ~Log_Manager() override;

  int init(int argc, char** argv) override;
  int fini() override;
  unsigned get_size() override { return sizeof(Log_Manager); }
  virtual int reserved2() { return 0; }
  // printf-style; the caller ends the text with "\n". -1 when the level does
  // not pass the mask, else 0.
  virtual int log(unsigned level, const char* format, ...) __attribute__((format(printf, 3, 4)));

  void set_io_service(boost::asio::io_context* io);
  void open_file();
  int close_file();
  // The ring's current text (valid until this thread calls it again).
  const std::string& memory_text();

  static std::string level_mask_text(unsigned mask);
  static std::string targets_text(unsigned targets);

  // Configuration, written before init.
  std::atomic<uint32_t> targets{0};
  std::atomic<uint32_t> prefix_flags{0};
  std::atomic<uint32_t> level_mask{0};
  std::string path;

 private:
  void write(const std::string& line, unsigned level);
  // The steps below run with `write_lock` held.
  void open_file_locked();
  int close_file_locked();
  void rotate_locked();

  std::FILE* file = nullptr;
  std::string ring;
  uint64_t bytes_written = 0;
  std::atomic<boost::asio::io_context*> io_service{nullptr};
  // Serialises every delivery: lines neither interleave nor race on the file,
  // the counter and the ring.
  std::mutex write_lock;
};

template <>
struct Singleton_Never_Destroyed<Log_Manager> {
  static constexpr bool value = true;
};

}  // namespace common
}  // namespace qel
