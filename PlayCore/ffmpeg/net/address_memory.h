#pragma once
// Where the next connection to a host name starts among the addresses the
// name resolves to: at the address that answered last time, or, when none
// did, after the last one tried, so that a retry does not spend its time on
// the same silent address again. One memory for the process; any thread.
#include <boost/asio/ip/tcp.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace zorvi {

// The next connection to host:port starts at `index` of its addresses,
// which holds `endpoint`.
void remember_connect_start(const std::string& host, uint16_t port, size_t index,
                            const boost::asio::ip::tcp::endpoint& endpoint);
// Where a connection to host:port starts among `endpoints`: the remembered
// index when that address is still there, else where it is now, else 0.
size_t connect_start(const std::string& host, uint16_t port,
                     const std::deque<boost::asio::ip::tcp::endpoint>& endpoints);

}  // namespace zorvi
