#pragma once
// For a host program: brings the command interpreter and the local control
// servers up on an I/O-service pool of their own, so that a running play can
// be driven over HTTP and UDP from 127.0.0.1; everything stops when the session ends.
// Nothing opens while the control channel (zorvi::config::edbg) is off.
#include "commons/iosm.h"

#include <cstdint>

namespace zorvi {

class control_session {
 public:
  control_session();
  ~control_session();
  control_session(const control_session&) = delete;
  control_session& operator=(const control_session&) = delete;

  // Ports the servers listen on; 0 for one that is not open.
  uint16_t http_port() const;
  uint16_t udp_port() const;

 private:
  zvcommon::iosm pool_;
};

}  // namespace zorvi
