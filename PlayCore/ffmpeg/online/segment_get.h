#pragma once
// The HTTP steps the online sources share: a GET on a new
// client connection, a reply read whole, and the bytes of a ranged reply put
// into a segment's cache at the request's position.
#include "PlayCore/ffmpeg/net/url_parts.h"
#include "PlayCore/ffmpeg/net/http_connection.h"
#include "PlayCore/ffmpeg/net/http_writer.h"

#include <boost/asio/io_context.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace zorvi {

class buffer;
class http_parser;
class http_response_parser;
class source_async_read_ctx;
class source_zq_resource_base;

constexpr int segment_connect_timeout_s = 8;

// A connection callback that runs (source.*handler)(error, connection,
// request) while the source lives. It holds the source weakly: a source the
// play dropped is freed at once, and a reply that comes after that finds
// nothing to call (no source <-> connection cycle through the callbacks).
template <class Source, class Request>
http_connection::callback_type reply_handler(Source& source,
                                             void (Source::*handler)(const boost::system::error_code&,
                                                                     std::shared_ptr<http_connection>, Request),
                                             Request request) {
  std::weak_ptr<Source> weak = std::static_pointer_cast<Source>(source.shared_from_this());
  return [weak, handler, request](const boost::system::error_code& error, std::shared_ptr<http_connection> c) {
    if (std::shared_ptr<Source> alive = weak.lock()) ((*alive).*handler)(error, std::move(c), request);
  };
}

// A new client connection with a GET of url (keep-alive off, no body)
// queued and its time-outs set; null when the url cannot be split or the
// request written. `where` receives the host and port to start it towards.
std::shared_ptr<http_connection> new_get_connection(boost::asio::io_context& io, const std::string& url,
                                                    http_headers headers, bool whole_body, int idle_timeout_s,
                                                    http_connection::callback_type on_connect,
                                                    http_connection::callback_type on_data, host_port& where);

// How a GET for a segment goes: a row of the route table below.
struct segment_route {
  const char* name;     // for the log
  bool whole_body;      // an answer naming where the bytes are, read whole; else
                        // the request's range from where it stands, by pieces
  int idle_timeout_s;   // a silent peer is given up after this
  int connect_failure;  // the request's result when no connection comes up
  bool forget_address;  // and whether the delivery address is asked again then
};

// Through the accelerator's local proxy; a range it began resumes there. A
// source that takes this route goes past the proxy when it does not answer.
constexpr segment_route via_accelerator{"accelerator", false, 20, -1, false};
// To the segment's delivery address.
constexpr segment_route to_delivery_address{"delivery address", false, 10, -1, true};
// To the segment's own address, whose answer names the delivery address.
constexpr segment_route to_segment_address{"segment address", true, 10, -107, false};

// Whether a request takes the accelerator's route: the accelerator is on,
// its proxy serves, and the request has not gone past it. proxy receives the
// proxy's address.
bool accelerator_route_open(const source_async_read_ctx& request, std::string& proxy);

// A GET of url by route on a new connection, started as the request's
// segment's connection. on_data reads the reply. Once connected the
// request's result is 0; else on_no_connection runs when given, or the
// request ends with the route's failure and the source hears of it
// (on_segment_data). 0 once queued; -1 (also into the request) when the
// source is not open, the url is empty or nothing can be sent.
int ranged_get(source_zq_resource_base& source, const std::shared_ptr<source_async_read_ctx>& request,
               const std::string& url, const segment_route& route, http_connection::callback_type on_data,
               http_connection::callback_type on_no_connection = nullptr);

template <class Source>
using segment_reply_step = void (Source::*)(const boost::system::error_code&, std::shared_ptr<http_connection>,
                                            std::shared_ptr<source_async_read_ctx>);

// The same with the source's own steps, called while the source lives.
template <class Source>
int ranged_get(Source& source, std::shared_ptr<source_async_read_ctx>& request, const std::string& url,
               const segment_route& route, segment_reply_step<Source> on_data,
               segment_reply_step<Source> on_no_connection = nullptr) {
  return ranged_get(source, request, url, route, reply_handler(source, on_data, request),
                    on_no_connection ? reply_handler(source, on_no_connection, request) : nullptr);
}

http_response_parser* response_of(const std::shared_ptr<http_connection>& connection);

// True while a reply read whole has neither finished nor failed; a chunked
// one is read on.
bool reply_still_coming(const std::shared_ptr<http_connection>& connection, http_response_parser& reply);

// The body pieces joined into one buffer; the parser's list is emptied.
std::shared_ptr<buffer> take_joined_body(http_parser& reply);
std::string buffer_text(const std::shared_ptr<buffer>& b);

// Puts the body pieces of a data reply into the cache of the request's
// segment from request.current on and advances it, never past request.last.
// The first data give the segment its size (the Content-Range total, else
// the Content-Length) when it has none yet or a larger one. A reply that ignored the range (no Content-Range, or one
// that starts before the request's position) turns the request into the
// segment's stream: its bytes before request.current are counted and
// dropped, and it runs to the segment's end, storing no further than the
// download window allows now (what does not fit stays with the parser).
// When such a reply without a length ends, the segment ends there. -1
// (nothing stored) when the size exceeds segment_size_limit or the reply's
// range starts after the request's position; 1 when the request's range is
// complete; else 0.
int store_segment_reply(source_zq_resource_base& source, source_async_read_ctx& request, http_parser& reply);

// The data handler's step for an accepted ranged reply: stores its bytes.
// While the reply goes on, the request's result is 0, the source hears of
// the piece (on_segment_data), the connection reads on (or is held while
// the window has no room: the source's timer resumes it), and true is
// returned. Once the reply is over or the range complete, or its bytes are
// refused, the result says whether it brought data (0) or not (-1), and
// false is returned.
bool pass_reply_piece(source_zq_resource_base& source, std::shared_ptr<source_async_read_ctx>& request,
                      const std::shared_ptr<http_connection>& connection, http_parser& reply);

// Takes address as where the request's segment is fetched from now on (the
// request's url and the segment's delivery address) when it is a usable
// one; false, with nothing changed, when it is not.
bool adopt_delivery_address(source_zq_resource_base& source, source_async_read_ctx& request,
                            const std::string& address);

// The data step for the ranged bytes of the accelerator's proxy: true while
// they go on or once they have ended well (end_ranged_get); false when the
// request must go past the proxy.
bool take_proxy_piece(source_zq_resource_base& source, const boost::system::error_code& error,
                      std::shared_ptr<source_async_read_ctx>& request,
                      const std::shared_ptr<http_connection>& connection, http_parser& reply);

// The last step of a ranged GET's data handler: a request that failed
// forgets the segment's delivery address (asked again on the next attempt);
// a connection whose reply is not over (failed, or more than was asked for)
// is closed; then the source hears of the outcome.
void end_ranged_get(source_zq_resource_base& source, const boost::system::error_code& error,
                    std::shared_ptr<source_async_read_ctx>& request,
                    const std::shared_ptr<http_connection>& connection);

}  // namespace zorvi
