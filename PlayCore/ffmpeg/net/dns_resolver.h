#pragma once
// Resolves host names into TCP endpoints asynchronously, as an engine module
// on an I/O service of a pool. The library runs the blocking look-up on its
// own thread and delivers the handler on the I/O service.
#include "commons/iosm.h"
#include "commons/module.h"

#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zorvi {

using resolve_handler =
    std::function<void(const boost::system::error_code&, boost::asio::ip::tcp::resolver::results_type)>;

// Starts resolving (host, port as decimal text), returning only the address
// families configured on the machine. The one query of the network layer.
void async_resolve_host(boost::asio::ip::tcp::resolver& resolver, const std::string& host, uint16_t port,
                        resolve_handler handler);

class dns_resolver : public qel::common::Module {
 public:
  dns_resolver() = default;
  ~dns_resolver() override;

  using qel::common::Module::init;
  // Names the module and makes the resolver on the pool's first service; -1
  // when no pool is set.
  virtual int init();
  int fini() override;
  int start() override;
  int stop(int flags) override;

  // The pool the resolver runs on; set before init.
  void set_pool(zvcommon::iosm* pool) { pool_ = pool; }
  zvcommon::iosm* get_pool() const { return pool_; }

  // 0 when the resolution started; -1 without a pool, a resolver or a host
  // (the handler is then never called).
  int resolve(const std::string& host, uint16_t port, resolve_handler handler);

 private:
  std::shared_ptr<boost::asio::ip::tcp::resolver> resolver_;
  zvcommon::iosm* pool_ = nullptr;
};

}  // namespace zorvi
