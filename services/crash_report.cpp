/*
 * Catches a crash at the top level and writes a minidump of it. The static installer calls
 * crash_report_init, which fixes the executable's name, the dump folder, the fallback folder and
 * the clock, and registers the filter last. When a crash arrives, crash_report_filter builds a
 * path from those prepared buffers, opens the file and hands it to the minidump writer.
 * crash_report_shutdown puts the former filter back.
 */
#include "services/crash_report.h"

#include "commons/paths.h"
#include "platform/crash/crash_clock.h"
#include "platform/crash/crash_dispatcher.h"
#include "platform/crash/minidump_writer.h"
#include "platform/crash/safe_text.h"
#include "platform/crash/stack_walk.h"
#include "platform/files/regular_file.h"

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

constexpr uint32_t initial_flags = 0x1FF7B;

std::atomic<uint32_t> report_flags{initial_flags};
std::atomic<int> dump_type{0};
// No operation turns it off; kept as the switch the filter obeys.
std::atomic<bool> dump_switch{true};
// The filter that was in place before init; shutdown restores it and leaves null here.
std::atomic<platform::top_level_filter> previous_filter{nullptr};

// Folders and the executable's name are fixed before any crash. A new folder
// is written into the slot not in use, then published.
char folder_slots[2][4096];
std::atomic<int> folder_slot{0};
std::mutex folder_mutex;
// Written by crash_report_init before the filter is registered, so the filter reads it without a
// lock.
char fallback_folder[4096];
char executable_name[1024];
// One dump at a time (the dispatcher lets one crash through).
char dump_path[8192];

void store_folder(const char* path) {
  std::lock_guard<std::mutex> lock(folder_mutex);
  int next = folder_slot.load() == 0 ? 1 : 0;
  size_t length = platform::safe_copy(folder_slots[next], sizeof folder_slots[next], path);
  // The length test keeps the root folder "/" whole, while "/data/" becomes "/data".
  if (length > 1 && folder_slots[next][length - 1] == '/') folder_slots[next][length - 1] = '\0';
  folder_slot.store(next);
}

// "<folder>/<yyyyMMddHHmmssSSS>_<name>.dmp"
const char* build_dump_path(const char* folder, const platform::civil_time& t) {
  // Example: folder "/opt/app", name "player", 2024-01-02 03:04:05.006 give
  // "/opt/app/20240102030405006_player.dmp".
  platform::safe_text path(dump_path, sizeof dump_path);
  path.add(folder).add("/").add_udec(t.year, 4, '0').add_udec(t.month, 2, '0').add_udec(t.day, 2, '0');
  path.add_udec(t.hour, 2, '0').add_udec(t.minute, 2, '0').add_udec(t.second, 2, '0');
  path.add_udec(t.millisecond, 3, '0').add("_").add(executable_name).add(".dmp");
  return dump_path;
}

int create_dump(const char* folder, const platform::civil_time& t) {
  // An empty folder would give a path starting with "/", that is, a dump in the root folder.
  if (folder[0] == '\0') return -1;
  return platform::open_regular_file(build_dump_path(folder, t), O_RDWR | O_CREAT | O_TRUNC, 0600);
}

struct crash_report_installer {
  crash_report_installer() { crash_report_init(); }
  ~crash_report_installer() { crash_report_shutdown(); }
};

// Before every other static initializer of the program, so that a crash
// during start-up is caught too.
__attribute__((init_priority(101))) crash_report_installer installer;

}  // namespace

void crash_report_init() {
  char exe[4096];
  platform::executable_path(exe, sizeof exe);
  // "/opt/app/player" splits into the name "player" and the folder "/opt/app".
  const char* slash = std::strrchr(exe, '/');
  platform::safe_copy(executable_name, sizeof executable_name, slash ? slash + 1 : exe);
  if (slash) exe[slash - exe] = '\0';
  store_folder(exe);
  // On Linux an installed program's folder is usually read-only.
  std::string user_folder = qel::utils::get_app_data_dir(1, false);
  platform::safe_copy(fallback_folder, sizeof fallback_folder, user_folder.c_str());
  platform::prepare_crash_clock();
  // Comes last because the filter may run from here on and needs the names, folders and clock.
  previous_filter.store(platform::set_top_level_filter(crash_report_filter));
}

void crash_report_shutdown() { platform::set_top_level_filter(previous_filter.exchange(nullptr)); }

long crash_report_filter(platform::exception_info* info) {
  if (platform::debugger_present() || (info && info->record && info->record->code == platform::exception_breakpoint))
    return platform::filter_continue_search;
  // Taken once, so both attempts below use the same file name.
  platform::civil_time now = platform::crash_local_time_now();
  if (!dump_switch.load()) return platform::filter_execute_handler;
  int fd = create_dump(folder_slots[folder_slot.load()], now);
  // The fallback folder is made if need be, and only when the first file could not be opened.
  if (fd < 0 && platform::make_directories(fallback_folder)) fd = create_dump(fallback_folder, now);
  if (fd < 0) return platform::filter_execute_handler;
  platform::fd_sink sink(fd);
  if (info) platform::write_minidump(sink, *info, static_cast<uint32_t>(dump_type.load()));
  ::close(fd);
  return platform::filter_execute_handler;
}

void crash_report_set_flags(uint32_t flags) { report_flags.store(flags); }
uint32_t crash_report_get_flags() { return report_flags.load(); }
void crash_report_set_dump_type(int type) { dump_type.store(type); }
int crash_report_get_dump_type() { return dump_type.load(); }
// Null counts as an empty folder, which create_dump refuses, so dumps then go to the fallback
// folder.
void crash_report_set_folder(const char* path) { store_folder(path ? path : ""); }
// Points into the slot itself: the second folder change after this call overwrites the text, so
// copy it to keep it.
const char* crash_report_get_folder() { return folder_slots[folder_slot.load()]; }
const char* crash_report_get_fallback_folder() { return fallback_folder; }
void crash_report_lock_filter() { platform::lock_top_level_filter(); }
