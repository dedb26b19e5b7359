#pragma once
// Log lines of the crash handlers. A crash may strike while the logger's lock
// is held or inside the allocator, so the crash path never calls the logger:
// crash_log_prepare() copies the logger's settings (level mask, targets,
// prefix, file) beforehand, and the crash path writes each line itself, in the
// logger's line format, straight to standard output, standard error (the
// debugger target) and the log file. Outside a crash, lines go through the
// logger itself.
#include <cstddef>
#include <cstdint>
#include <string>

namespace zorvi {

constexpr unsigned crash_log_debug = 1;
constexpr unsigned crash_log_info = 2;
constexpr unsigned crash_log_error = 8;

struct crash_log_settings {
  uint32_t level_mask = 0xEE;
  uint32_t targets = 1;      // 1 standard output, 4 file, 16 debugger (standard error)
  uint32_t prefix_flags = 0xB;  // 1 level name, 2 local time, 8 thread id
  std::string path;          // the log file (also the engine's runtime-info file)
};

// Takes the process logger's current settings; call outside any crash.
void crash_log_prepare();
// The settings prepare() took (tests set their own).
crash_log_settings crash_log_current();
void crash_log_set(const crash_log_settings& settings);

// Writes one line; async-signal-safe. Returns false when the level is masked.
bool crash_log_write(unsigned level, const char* text, size_t length);
bool crash_log_write(unsigned level, const char* text);

// A line outside a crash, through the process logger.
void log_line(unsigned level, const char* text);

// Appends raw bytes to the log file itself (the runtime-info file); async-signal-safe.
void crash_log_append_file(const char* text, size_t length);

}  // namespace zorvi
