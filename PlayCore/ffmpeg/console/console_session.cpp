/*
 * Brings the interpreter up if it is not yet up, and ties the console reader's thread to the life
 * of an object.
 */
#include "PlayCore/ffmpeg/console/console_session.h"

#include "PlayCore/ffmpeg/console/command_render.h"
#include "PlayCore/ffmpeg/console/console_commander.h"

#include <string>
#include <vector>
#include "platform/crash/crash_dispatcher.h"

namespace zorvi {

console_session::console_session() {
  std::vector<std::string> args;
  command_render* interpreter = command_render::instance();
  if (interpreter->get_state() == qel::common::Module::FINISHED) {
    interpreter->init(args);
    interpreter->start();
  }
  console_commander* reader = console_commander::instance();
  // Without a thread reader_ is not joinable, and stop then does nothing.
  if (reader->init(args) != 0 || reader->start() != 0) return;
  reader_ = std::thread([reader] {
    platform::install_thread_alt_stack();
    reader->run();
  });
}

console_session::~console_session() { stop(); }

void console_session::stop() {
  if (!reader_.joinable()) return;
  console_commander* reader = console_commander::instance();
  // The signal must come before the join, since the reader may be waiting without a time-out; fini
  // follows once the thread has left run.
  reader->stop(0);
  reader_.join();
  reader->fini();
}

}  // namespace zorvi
