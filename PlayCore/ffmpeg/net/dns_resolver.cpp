/*
 * Wraps the library's asynchronous name look-up: a free function starts a query on a given
 * resolver, and the module runs such queries on a resolver of its own, which init makes from the
 * pool's first service, so set_pool and init must come before resolve.
 */
#include "PlayCore/ffmpeg/net/dns_resolver.h"

#include "PlayCore/ffmpeg/core/engine_errors.h"

#include <utility>

namespace zorvi {

void async_resolve_host(boost::asio::ip::tcp::resolver& resolver, const std::string& host, uint16_t port,
                        resolve_handler handler) {
  resolver.async_resolve(host, std::to_string(port), boost::asio::ip::tcp::resolver::address_configured,
                         std::move(handler));
}

dns_resolver::~dns_resolver() = default;

int dns_resolver::init() {
  set_name("dns_resolver");
  set_state(INITIALIZING);
  // A refused init leaves the state at INITIALIZING, since only the last step sets INITIALIZED.
  if (!pool_) return err_refused;
  zvcommon::iosm::io_service* service = pool_->get_io_service(0);
  if (!service) return err_refused;
  resolver_.reset(new boost::asio::ip::tcp::resolver(*service));
  set_state(INITIALIZED);
  return 0;
}

int dns_resolver::fini() {
  set_state(FINISHED);
  return 0;
}

int dns_resolver::start() {
  set_state(STARTED);
  return 0;
}

int dns_resolver::stop(int) {
  set_state(STOPPED);
  return 0;
}

int dns_resolver::resolve(const std::string& host, uint16_t port, resolve_handler handler) {
  if (!pool_ || host.empty() || !resolver_) return err_refused;
  async_resolve_host(*resolver_, host, port, std::move(handler));
  return 0;
}

}  // namespace zorvi
