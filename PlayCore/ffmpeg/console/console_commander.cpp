#include "PlayCore/ffmpeg/console/console_commander.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/core/engine_log.h"

#include "PlayCore/ffmpeg/console/command_render.h"
#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/console/console_line_reader.h"
#include "commons/console.h"
#include "commons/log_manager.h"

#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

namespace zorvi {

namespace {

// Whether something other than a terminal feeds standard input: then that
// input stays, as an existing console would, and no terminal is opened.
bool input_is_fed(int fd) {
  struct stat info = {};
  if (fstat(fd, &info) != 0) return false;
  return S_ISFIFO(info.st_mode) || S_ISREG(info.st_mode) || S_ISSOCK(info.st_mode);
}

}  // namespace

console_commander::console_commander(int input_fd)
    : input_fd_(input_fd), stop_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

console_commander::~console_commander() {
  if (stop_fd_ >= 0) close(stop_fd_);
}

int console_commander::init(std::vector<std::string>&) {
  if (get_state() != FINISHED) return err_refused;
  // Without its stop descriptor the reader could never be woken to end: no
  // reader then (the process may have been out of descriptors when it was made).
  if (stop_fd_ < 0) stop_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop_fd_ < 0) {
    ENGINE_LOG(log_error, "%s", "console_commander::init: no stop descriptor\n");
    return err_failed;
  }
  set_state(INITIALIZING);
  set_name("console");
  prompt = "[zorvi] ";
  banner =
      "----------------------------------------------------\n"
      "---------------------  Welcome ---------------------\n"
      "----------------------------------------------------\n\n";
  if (config::instance()->console_win > 0) {
    ENGINE_LOG(log_debug | log_debug_channel, "%s", "open_console_window 1");
    if (!input_is_fed(input_fd_) && qel::utils::open_console()) {
      qel::utils::set_console_title();
      qel::utils::install_console_handler();
    }
    ENGINE_LOG(log_debug | log_debug_channel, "%s", "open_console_window 2");
  }
  set_state(INITIALIZED);
  return 0;
}

int console_commander::start() {
  if (get_state() == INITIALIZED) {
    set_state(STARTING);
    set_state(STARTED);
  }
  return 0;
}

int console_commander::run() {
  int expected = STARTED;
  if (!state.compare_exchange_strong(expected, RUNNING)) return err_refused;
  ENGINE_LOG(log_info, "%s", banner.c_str());

  console_line_reader reader(input_fd_, stop_fd_);
  std::string line;
  while (get_state() == RUNNING) {
    const console_line_reader::status got = reader.next(line, -1);
    if (got == console_line_reader::waiting) continue;
    if (got == console_line_reader::at_end) {
      // Nothing more will come: only a stop ends the loop.
      struct pollfd wait = {stop_fd_, POLLIN, 0};
      uint64_t signalled = 0;
      if (stop_fd_ < 0 || poll(&wait, 1, -1) < 0 || read(stop_fd_, &signalled, sizeof signalled) < 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    if (got == console_line_reader::line && line.empty()) continue;
    std::ostringstream out;
    // A line above the limit names no command.
    const int result = execute(got == console_line_reader::too_long ? std::string() : line, out);
    // The reply to a failed last line, cut off by the end of input, is not shown.
    if (result < 0 && got == console_line_reader::last_line) continue;
    print(out);
  }
  set_state(STOPPED);
  return 0;
}

int console_commander::stop(int) {
  int expected = RUNNING;
  if (state.compare_exchange_strong(expected, STOPPING)) qel::utils::close_console();
  set_state(STOPPED);
  const uint64_t one = 1;
  if (stop_fd_ >= 0 && write(stop_fd_, &one, sizeof one) < 0) {
  }  // already signalled: the counter is not empty
  return 0;
}

int console_commander::fini() {
  if (config::instance()->console_win > 0 && get_state() == RUNNING) qel::utils::close_console();
  set_state(FINISHING);
  set_state(FINISHED);
  return 0;
}

int console_commander::execute(const std::string& line, std::ostringstream& out) {
  return command_render::instance()->execute(line, out);
}

void console_commander::print(std::ostringstream& out) { command_render::instance()->print(out); }

}  // namespace zorvi
