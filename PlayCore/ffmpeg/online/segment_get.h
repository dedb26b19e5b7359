#pragma once
// The HTTP steps the online sources share: a GET on a new
// client connection, a reply read whole, and the bytes of a ranged reply put
// into a segment's cache at the request's position.
#include "PlayCore/ffmpeg/net/url_parts.h"
#include "PlayCore/ffmpeg/net/http_connection.h"
#include "PlayCore/ffmpeg/net/http_writer.h"

#include <boost/asio/io_context.hpp>
#include <boost/pointer_cast.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <cstdint>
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
http_connection::callback_type reply_handler(
    Source& source,
    void (Source::*handler)(const boost::system::error_code&, boost::shared_ptr<http_connection>, Request),
    Request request) {
  boost::weak_ptr<Source> weak = boost::static_pointer_cast<Source>(source.shared_from_this());
  return [weak, handler, request](const boost::system::error_code& error, boost::shared_ptr<http_connection> c) {
    if (boost::shared_ptr<Source> alive = weak.lock()) ((*alive).*handler)(error, std::move(c), request);
  };
}

// A new client connection with a GET of url (keep-alive off, no body)
// queued and its time-outs set; null when the url cannot be split or the
// request written. `where` receives the host and port to start it towards.
boost::shared_ptr<http_connection> new_get_connection(boost::asio::io_context& io, const std::string& url,
                                                      http_headers headers, bool whole_body, int idle_timeout_s,
                                                      http_connection::callback_type on_connect,
                                                      http_connection::callback_type on_data, host_port& where);

// A GET of url on a new connection, started as the request's segment's
// connection, asking for `range` ("Range") unless it is empty. 0 once
// queued; -1 (also into the request) when the source is not open, the url
// is empty or nothing can be sent.
int start_source_get(source_zq_resource_base& source, source_async_read_ctx& request, const std::string& url,
                     const std::string& range, bool whole_body, int idle_timeout_s,
                     http_connection::callback_type on_connect, http_connection::callback_type on_data);

// The connect handler's step of a segment GET. Connected: the request's
// result is 0 and false is returned. Not connected: the request ends with
// `failure`, the source hears of it (on_segment_data) and true is returned,
// so the caller can forget what the attempt was based on.
bool segment_connect_failed(source_zq_resource_base& source, const boost::system::error_code& error,
                            boost::shared_ptr<source_async_read_ctx>& request,
                            const boost::shared_ptr<http_connection>& connection, int failure);

http_response_parser* response_of(const boost::shared_ptr<http_connection>& connection);

// True while a reply read whole has neither finished nor failed; a chunked
// one is read on.
bool reply_still_coming(const boost::shared_ptr<http_connection>& connection, http_response_parser& reply);

// The body pieces joined into one buffer; the parser's list is emptied.
boost::shared_ptr<buffer> take_joined_body(http_parser& reply);
std::string buffer_text(const boost::shared_ptr<buffer>& b);

// Puts the body pieces of a data reply into the cache of the request's
// segment from request.current on and advances it, up to request.last (a
// server that ignores the range may send more; that is not kept). The first
// data sets the segment's size: the Content-Range total, else the
// Content-Length (and the whole segment restarts at byte 0). -1 (nothing
// stored) when that size exceeds segment_size_limit or the reply's range
// does not start where the request stands; 1 when the request's range is
// complete; else 0.
int store_segment_reply(source_zq_resource_base& source, source_async_read_ctx& request, http_parser& reply);

// The data handler's step for an accepted ranged reply: stores its bytes.
// While the reply goes on, the request's result is 0, the source hears of
// the piece (on_segment_data), a chunked reply is read on, and true is
// returned. Once the reply is over or the range complete, or its bytes are
// refused, the result says whether it brought data (0) or not (-1), and
// false is returned.
bool pass_reply_piece(source_zq_resource_base& source, boost::shared_ptr<source_async_read_ctx>& request,
                      const boost::shared_ptr<http_connection>& connection, http_parser& reply);

// The last step of a ranged GET's data handler: a request that failed
// forgets the segment's delivery address (asked again on the next attempt);
// a connection whose reply is not over (failed, or more than was asked for)
// is closed; then the source hears of the outcome.
void end_ranged_get(source_zq_resource_base& source, const boost::system::error_code& error,
                    boost::shared_ptr<source_async_read_ctx>& request,
                    const boost::shared_ptr<http_connection>& connection);

}  // namespace zorvi
