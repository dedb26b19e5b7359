#pragma once
// For a host program: brings the command interpreter up and runs the console
// reader on a thread of its own, so that commands typed on standard input
// reach the playing engine; the reader stops when the session ends.
#include <thread>

namespace zorvi {

class console_session {
 public:
  console_session();
  ~console_session();
  console_session(const console_session&) = delete;
  console_session& operator=(const console_session&) = delete;

  // Stops the reader and waits for its thread; also done by the destructor.
  void stop();

 private:
  std::thread reader_;
};

}  // namespace zorvi
