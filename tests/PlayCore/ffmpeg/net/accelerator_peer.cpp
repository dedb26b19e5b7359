// A stand-in for the download accelerator, for tests: a second process on
// the shared status block. It joins (or claims) the block, writes its
// identity, says that its proxy serves on PORT and keeps the heartbeat fresh
// until its standard input ends; then it stops serving and exits.
//   accelerator_peer PORT PEER_ID_HEX LOCAL_IP START_REASON
#include "PlayCore/ffmpeg/net/accelerator_link.h"

#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <unistd.h>

int main(int argc, char** argv) {
  using namespace zorvi;
  if (argc != 5) return 2;
  const int port = std::atoi(argv[1]);
  uint8_t peer_id[20];
  if (port <= 0 || port > 65534 || hex_to_bytes(argv[2], peer_id) != 20) return 2;
  if (open_accelerator_shm(get_accelerator_link(), accelerator_open_all) < 0) return 1;
  set_accelerator_identity(peer_id);
  set_accelerator_local_ip(argv[3]);
  set_accelerator_start_reason(argv[4], 2);
  set_accelerator_ports(static_cast<uint16_t>(port), static_cast<uint16_t>(port + 1));
  set_accelerator_method(0x13);
  for (;;) {
    set_accelerator_activity(1, static_cast<int64_t>(std::time(nullptr)));
    // One beat a second keeps well inside the five-second rule.
    struct pollfd in = {0, POLLIN, 0};
    if (poll(&in, 1, 1000) > 0) {
      char c;
      if (read(0, &c, 1) <= 0) break;
    }
  }
  set_accelerator_method(0x10);
  return 0;
}
