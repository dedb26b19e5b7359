#pragma once
// A socket of another program, listening at `path`: what a hand-over must
// never call. Returns the listening descriptor, -1 on failure.
#include <string>
#include <sys/socket.h>
#include <sys/un.h>

namespace velor_test {

inline int listen_at(const std::string& path) {
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_un address {};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 4) != 0)
    return -1;
  return listener;
}

}  // namespace velor_test
