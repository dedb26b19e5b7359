/*
 * Turns a printf-style call into one prefixed line and delivers it to the selected outputs,
 * directly or through an Asio service. log() filters and formats on the calling thread; write()
 * delivers under a mutex that also covers the file, its byte count and the memory ring. A file
 * that reaches its limit is rotated within that same hold. Queued lines carry a plain pointer to
 * the logger, so it must outlive them, and they come out only while the service is being run.
 */
#include "commons/log_manager.h"

#include <fcntl.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <cstdarg>
#include <ctime>
#include <future>
#include <memory>

#include "commons/files.h"
#include "commons/time_text.h"
#include "platform/files/regular_file.h"

namespace qel {
namespace common {

namespace {

const char* level_name(unsigned level) {
  // The two modifier bits are removed so that one level bit is left to match: 40 (LM_ERROR with
  // LM_STATUS) becomes 8, "erro". Two levels at once fall to the default.
  switch (level & ~unsigned(LM_STATUS | LM_CONSOLE_ONLY)) {
    case LM_DEBUG: return "debg";
    case LM_INFO: return "info";
    case LM_WARNING: return "warn";
    case LM_ERROR: return "erro";
    default: return "unkown";
  }
}

int thread_id() {
  // Cached per thread, so the system call is made once for each.
  thread_local int id = int(gettid());
  return id;
}

std::string prefix_for(unsigned level, unsigned flags) {
  if (flags == 0 || (level & LM_STATUS)) return std::string();
  std::string prefix = "[";
  auto add = [&](const std::string& part) {
    // A space is added only after the first part, giving for example "[info 1234] ".
    if (prefix.size() > 1) prefix += ' ';
    prefix += part;
  };
  if (flags & LOG_PREFIX_LEVEL) add(level_name(level));
  if (flags & LOG_PREFIX_TIME) add(qel::utils::local_time_text(int64_t(std::time(nullptr))));
  if (flags & LOG_PREFIX_THREAD) add(std::to_string(thread_id()));
  return prefix + "] ";
}

std::string rotated_name(const std::string& path, int index) {
  return index == 0 ? path : path + "." + std::to_string(index);
}

}  // namespace

Log_Manager::~Log_Manager() {
  std::lock_guard<std::mutex> hold(write_lock);
  close_file_locked();
}

int Log_Manager::init(int, char**) {
  if (get_state() != FINISHED) return 0;
  set_state(INITIALIZING);
  set_name("log");
  if (!path.empty() && (targets & LOG_FILE)) open_file();
  set_state(INITIALIZED);
  return 0;
}

int Log_Manager::fini() {
  // Cleared first, so that later lines are delivered directly and not posted to a service that may
  // be going away.
  set_io_service(nullptr);
  close_file();
  return 0;
}

void Log_Manager::set_io_service(boost::asio::io_context* io) { io_service.store(io); }

void Log_Manager::open_file() {
  std::lock_guard<std::mutex> hold(write_lock);
  open_file_locked();
}

int Log_Manager::close_file() {
  std::lock_guard<std::mutex> hold(write_lock);
  return close_file_locked();
}

void Log_Manager::open_file_locked() {
  if (file) return;
  // A regular file only, private to the user: a link to a device or a FIFO
  // is refused rather than written into.
  const bool append = targets & LOG_APPEND;
  const int fd = platform::open_regular_file(path.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0600);
  // fdopen() takes over the descriptor only on success, so a failure has to close it here.
  if (fd >= 0 && !(file = ::fdopen(fd, append ? "ab" : "wb"))) ::close(fd);
  if (!file) std::fprintf(stderr, "open log file error: %s\n", path.c_str());
}

int Log_Manager::close_file_locked() {
  if (!file) return 0;
  int result = std::fclose(file);
  file = nullptr;
  return result == 0 ? 0 : -1;
}

void Log_Manager::rotate_locked() {
  close_file_locked();
  utils::remove_file(rotated_name(path, kPredecessors));
  // Works from the oldest down: .9 is removed, .8 becomes .9, and last the live file becomes .1.
  // No rename lands on a file still waiting to be moved.
  for (int i = kPredecessors - 1; i >= 0; --i) {
    std::string source = rotated_name(path, i);
    if (utils::file_exists(source)) utils::rename_file(source, rotated_name(path, i + 1));
  }
  bytes_written = 0;
  open_file_locked();
}

int Log_Manager::log(unsigned level, const char* format, ...) {
  // The test covers the modifier bits as well, so a message passes if any one of its bits is in
  // the mask.
  if ((level & level_mask) == 0) return -1;
  std::string line = prefix_for(level, prefix_flags);

  char text[2048] = {0};
  va_list args;
  va_start(args, format);
  va_list again;
  // The first formatting pass uses up `args`; a second pass for long text needs its own copy.
  va_copy(again, args);
  // Returns the full length even when the text was cut: 2047 characters fit here, 2048 go to the
  // heap buffer.
  int needed = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (needed >= 0 && size_t(needed) < sizeof text) {
    line.append(text, size_t(needed));
  } else if (needed > 0) {
    // If memory is short, the line goes out with its prefix alone instead of throwing into the
    // caller.
    std::unique_ptr<char[]> big(new (std::nothrow) char[size_t(needed) + 1]);
    if (big && std::vsnprintf(big.get(), size_t(needed) + 1, format, again) == needed) line.append(big.get(), size_t(needed));
  }
  va_end(again);

  boost::asio::io_context* io = io_service.load();
  if ((targets & LOG_ASYNC) && io) {
    boost::asio::post(*io, [this, line = std::move(line), level] { write(line, level); });
  } else {
    write(line, level);
  }
  return 0;
}

void Log_Manager::write(const std::string& line, unsigned level) {
  std::lock_guard<std::mutex> hold(write_lock);
  unsigned out = targets;
  if (out & LOG_STDOUT) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }
  // Such a line stops here whatever other targets are set, and appears nowhere if LOG_STDOUT is
  // off.
  if (level & LM_CONSOLE_ONLY) return;
  if (out & LOG_DEBUGGER) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  if ((out & LOG_FILE) && file) {
    // A failed write loses the line for the file only.
    if (std::fwrite(line.data(), 1, line.size(), file) == line.size()) std::fflush(file);
    bytes_written += line.size();
    // Checked after the line is written, so a line is not split between files and the file can
    // pass the limit by part of one.
    if (bytes_written >= kRotateBytes) rotate_locked();
  }
  if (out & LOG_MEMORY) {
    ring += line;
    // Drops the oldest third or so: a ring of exactly 65536 bytes keeps 43691. The cut is by
    // bytes, so the text may then begin in mid-line.
    if (ring.size() >= kRingLimit) ring = ring.substr(kRingKeepFrom, kRingLimit);
  }
}

const std::string& Log_Manager::memory_text() {
  thread_local std::string copy;
  boost::asio::io_context* io = io_service.load();
  // The fetch is queued only if another thread can run it. On the service's own thread the wait
  // could block the very handler it needs, and a stopped service would not run it.
  if ((targets & LOG_ASYNC) && io && !io->stopped() && !io->get_executor().running_in_this_thread()) {
    // Queued behind the lines already posted, so the copy holds them too.
    auto fetched = std::make_shared<std::promise<std::string>>();
    std::future<std::string> text = fetched->get_future();
    boost::asio::post(*io, [this, fetched] {
      std::lock_guard<std::mutex> hold(write_lock);
      fetched->set_value(ring);
    });
    try {
      copy = text.get();
      return copy;
    } catch (const std::future_error&) {
      // The service went away without running the fetch: read directly.
    }
  }
  std::lock_guard<std::mutex> hold(write_lock);
  copy = ring;
  return copy;
}

std::string Log_Manager::level_mask_text(unsigned mask) {
  std::string text;
  if (mask & LM_DEBUG) text += "|LM_DEBUG|";
  if (mask & LM_INFO) text += "|LM_INFO|";
  if (mask & LM_WARNING) text += "|LM_WARNING|";
  if (mask & LM_ERROR) text += "|LM_ERROR|";
  return text;
}

// LOG_APPEND and LOG_ASYNC add no text, as they change how lines are delivered and are not
// outputs.
std::string Log_Manager::targets_text(unsigned bits) {
  static const std::pair<unsigned, const char*> names[] = {
      {LOG_STDOUT, "|STDOUT|"},      {LOG_FILE, "|FILE|"},   {LOG_MEMORY, "|MEM|"},
      {LOG_SYSLOG, "|SYSLOG|"},      {LOG_DEBUGGER, "|DEBUGER|"}, {LOG_DEBUG_SERVER, "|DEBUG_SERVER|"},
      {LOG_CUSTOM, "|CUSTOM|"}};
  std::string text;
  for (const auto& n : names)
    if (bits & n.first) text += n.second;
  return text;
}

}  // namespace common
}  // namespace qel
