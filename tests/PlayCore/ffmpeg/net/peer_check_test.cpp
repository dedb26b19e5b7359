// Whose program is at the other end of an accepted loopback connection: the
// user of a live peer; nobody's once the peer has closed its socket, even
// though the kernel still lists it (a time-wait entry reports uid 0, root's).
#include "PlayCore/ffmpeg/net/peer_check.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

namespace ip = boost::asio::ip;

TEST(PeerCheck, APeerThatClosedBeforeTheAcceptBelongsToNobody) {
  boost::asio::io_context io;
  ip::tcp::acceptor listener(io, ip::tcp::endpoint(ip::address_v4::loopback(), 0));
  platform::socket_owner_lookup lookup;
  const uid_t me = geteuid();
  for (const bool closed_first : {false, true, false}) {
    SCOPED_TRACE(closed_first ? "sent and closed before the accept" : "still connected");
    // The server does not accept yet (paused, or busy): the peer connects,
    // sends its command and, in the second case, is gone before the check.
    ip::tcp::socket client(io);
    client.connect(listener.local_endpoint());
    boost::asio::write(client, boost::asio::buffer(std::string("GET /quit HTTP/1.1\r\n\r\n")));
    if (closed_first) client.close();
    ip::tcp::socket accepted(io);
    listener.accept(accepted);
    // An engine run as root (the uid the kernel reports for a time-wait
    // entry) or as this user.
    EXPECT_EQ(zorvi::peer_belongs_to(lookup, accepted, me), !closed_first);
    EXPECT_EQ(zorvi::peer_belongs_to(lookup, accepted, 0), !closed_first && me == 0);
    EXPECT_FALSE(zorvi::peer_belongs_to(lookup, accepted, me + 1));
  }
}

}  // namespace
