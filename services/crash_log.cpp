/*
 * Writes log lines while the process is crashing, going around the logger and its lock.
 * crash_log_prepare copies the logger's settings and crash_log_set publishes them in one of two
 * fixed slots; write_line later reads that slot, builds the line in a static buffer and sends it
 * to the chosen targets. Settings have to be taken before a crash, and until then write_line falls
 * back on built-in defaults. Only log_line goes through the logger.
 */
#include "services/crash_log.h"

#include "commons/log_manager.h"
#include "commons/singleton.h"
#include "platform/crash/crash_clock.h"
#include "platform/crash/safe_text.h"
#include "platform/files/regular_file.h"

#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace zorvi {
namespace {

// Fixed storage read by the crash path. A new setting is written into the
// slot not in use, then published, so a crash never reads a half-written one.
struct prepared_settings {
  uint32_t level_mask;
  uint32_t targets;
  uint32_t prefix_flags;
  // A fixed array, so reading the path in a crash needs no allocation. An empty path means no log
  // file.
  char path[4096];
};

prepared_settings slots[2];
// Index of the published slot; -1 until the first crash_log_set.
std::atomic<int> active_slot{-1};
// Keeps two callers of crash_log_set from filling the same slot. The crash path never takes it.
std::mutex prepare_mutex;
// The crash path's line: one crash is handled at a time (the dispatcher's rule).
char crash_line[128 * 1024];

const char* level_name(unsigned level) {
  switch (level & 0xF) {
    case 1: return "debg";
    case 2: return "info";
    case 4: return "warn";
    case 8: return "erro";
    default: return "unkown";
  }
}

const prepared_settings* active() {
  int slot = active_slot.load();
  return slot >= 0 ? &slots[slot] : nullptr;
}

// A console that stopped taking bytes is given up for the rest of the crash.
constexpr int console_budget_ms = 500;
// Indexed by file descriptor: 1 and 2 are the ones written to.
std::atomic<bool> console_stuck[3];

void write_console(int fd, const char* text, size_t length) {
  if (console_stuck[fd].load()) return;
  if (!platform::write_within(fd, text, length, console_budget_ms)) console_stuck[fd].store(true);
}

// Opens and closes the file for each write, and O_APPEND puts the bytes at its current end. A file
// that cannot be opened is passed over silently.
void append_to_file(const char* path, const char* text, size_t length) {
  int fd = platform::open_regular_file(path, O_WRONLY | O_APPEND | O_CREAT, 0600);
  if (fd < 0) return;
  platform::write_fully(fd, text, length);
  ::close(fd);
}

bool write_line(platform::safe_text& line, unsigned level, const char* text, size_t length) {
  const prepared_settings* settings = active();
  // The default mask 0xEE lets level 2 through (2 & 0xEE = 2) and drops level 1 (1 & 0xEE = 0).
  uint32_t mask = settings ? settings->level_mask : 0xEE;
  uint32_t targets = settings ? settings->targets : 1;
  uint32_t prefix = settings ? settings->prefix_flags : 0xB;
  if ((level & mask) == 0) return false;

  // Level bit 32 leaves the prefix out. With flags 0xB (1 + 2 + 8) a level 2 line starts like
  // "[info 2024-01-02 03:04:05 1234] ".
  if (prefix != 0 && (level & 32) == 0) {
    line.add("[");
    bool first = true;
    if (prefix & 1) {
      line.add(level_name(level));
      first = false;
    }
    if (prefix & 2) {
      platform::civil_time t = platform::crash_local_time_now();
      if (!first) line.add(" ");
      line.add_udec(t.year, 4, '0').add("-").add_udec(t.month, 2, '0').add("-").add_udec(t.day, 2, '0');
      line.add(" ").add_udec(t.hour, 2, '0').add(":").add_udec(t.minute, 2, '0').add(":");
      line.add_udec(t.second, 2, '0');
      first = false;
    }
    if (prefix & 8) {
      if (!first) line.add(" ");
      line.add_dec(static_cast<int64_t>(::syscall(SYS_gettid)));
    }
    line.add("] ");
  }
  line.add(text, length);
  if (targets & 1) write_console(1, line.c_str(), line.size());
  // Level bit 64 keeps the line to standard output: standard error and the file are skipped.
  if (level & 64) return true;
  if (targets & 16) write_console(2, line.c_str(), line.size());
  if ((targets & 4) && settings && settings->path[0] != '\0')
    append_to_file(settings->path, line.c_str(), line.size());
  return true;
}

}  // namespace

void crash_log_set(const crash_log_settings& settings) {
  std::lock_guard<std::mutex> lock(prepare_mutex);
  // From -1 or 1 the next slot is 0, from 0 it is 1, so the published slot is not the one being
  // written.
  int next = active_slot.load() == 0 ? 1 : 0;
  prepared_settings& slot = slots[next];
  slot.level_mask = settings.level_mask;
  slot.targets = settings.targets;
  slot.prefix_flags = settings.prefix_flags;
  platform::safe_copy(slot.path, sizeof slot.path, settings.path.c_str());
  platform::prepare_crash_clock();
  // Published last, when the slot is filled and the clock is prepared.
  active_slot.store(next);
}

crash_log_settings crash_log_current() {
  crash_log_settings settings;
  if (const prepared_settings* slot = active()) {
    settings.level_mask = slot->level_mask;
    settings.targets = slot->targets;
    settings.prefix_flags = slot->prefix_flags;
    settings.path = slot->path;
  }
  return settings;
}

void crash_log_prepare() {
  auto* logger = qel::common::Singleton<qel::common::Log_Manager>::instance();
  crash_log_settings settings;
  settings.level_mask = logger->level_mask.load();
  settings.targets = logger->targets.load();
  settings.prefix_flags = logger->prefix_flags.load();
  settings.path = logger->path;
  crash_log_set(settings);
}

bool crash_log_write(unsigned level, const char* text, size_t length) {
  platform::safe_text line(crash_line, sizeof crash_line);
  return write_line(line, level, text, length);
}

bool crash_log_write(unsigned level, const char* text) {
  return crash_log_write(level, text, platform::safe_strlen(text));
}

void log_line(unsigned level, const char* text) {
  // The text goes in as an argument, so a '%' in it is not read as a format.
  qel::common::Singleton<qel::common::Log_Manager>::instance()->log(level, "%s", text);
}

// Level mask, targets and prefix play no part here; a non-empty path is enough.
void crash_log_append_file(const char* text, size_t length) {
  const prepared_settings* settings = active();
  if (settings && settings->path[0] != '\0') append_to_file(settings->path, text, length);
}

}  // namespace zorvi
