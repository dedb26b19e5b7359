/*
 * Brings up the interpreter, then an I/O pool, then the HTTP and UDP servers that work on it. The
 * servers are singletons that borrow a pointer to this session's pool, so the destructor stops
 * them and clears the pointer before the pool ends.
 */
#include "PlayCore/ffmpeg/console/control_session.h"

#include "PlayCore/ffmpeg/console/command_render.h"
#include "PlayCore/ffmpeg/console/http_command_sink.h"
#include "PlayCore/ffmpeg/console/udp_command_sink.h"

#include <string>
#include <vector>

namespace zorvi {

control_session::control_session() {
  std::vector<std::string> args;
  command_render* interpreter = command_render::instance();
  if (interpreter->get_state() == qel::common::Module::FINISHED) {
    interpreter->init(args);
    interpreter->start();
  }
  if (pool_.init(1, 0, 1, "cmd_sink") != 0 || pool_.start() != 0) return;
  http_command_sink* http = http_command_sink::instance();
  http->pool = &pool_;
  // The servers start independently: if one fails to init, the other still comes up.
  if (http->init() == 0) http->start();
  udp_command_sink* udp = udp_command_sink::instance();
  udp->pool = &pool_;
  if (udp->init() == 0) udp->start();
}

control_session::~control_session() {
  http_command_sink* http = http_command_sink::instance();
  // The pointer shows whose server it is; one that never got this pool, or has since been given
  // another, is left alone.
  if (http->pool == &pool_) {
    http->stop();
    http->fini();
    http->pool = nullptr;
  }
  udp_command_sink* udp = udp_command_sink::instance();
  if (udp->pool == &pool_) {
    udp->stop();
    udp->fini();
    udp->pool = nullptr;
  }
  pool_.stop(zvcommon::iosm::stop_join);
}

uint16_t control_session::http_port() const { return http_command_sink::instance()->port(); }
uint16_t control_session::udp_port() const { return udp_command_sink::instance()->port(); }

}  // namespace zorvi
