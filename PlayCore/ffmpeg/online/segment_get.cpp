/*
 * Downloads byte ranges of segments over HTTP and files the bytes in the segment's cache.
 * ranged_get queues a GET on a new connection, registers that with the source and starts it;
 * connect_step handles the connect outcome, and data handlers feed the body through
 * pass_reply_piece into store_segment_reply. The request carries the state from one callback to
 * the next: its position, its last byte, the offset of the reply's next byte, and the result,
 * which is set before the source is told through on_segment_data.
 */
#include "PlayCore/ffmpeg/online/segment_get.h"

#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/core/engine_log.h"
#include "PlayCore/ffmpeg/net/accelerator_link.h"
#include "PlayCore/ffmpeg/net/buffer.h"
#include "PlayCore/ffmpeg/net/cache_aggregation.h"
#include "PlayCore/ffmpeg/net/http_parser.h"
#include "PlayCore/ffmpeg/online/download_policy.h"
#include "PlayCore/ffmpeg/online/source_zq_resource_base.h"
#include "PlayCore/ffmpeg/online/vl_request_texts.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <memory>

namespace zorvi {

namespace {

// Starts a connection made by new_get_connection as the request's segment's
// connection: 0, or -1 (also into the request) when there is none or it
// does not start.
int start_segment_get(source_zq_resource_base& source, source_async_read_ctx& request,
                      const std::shared_ptr<http_connection>& connection, const host_port& where) {
  if (!connection) {
    request.set_result(err_refused);
    return err_refused;
  }
  // Registered before the start, so the source already has the connection when a callback runs; a
  // failed start has to take it back.
  source.set_connection(request.segment, connection);
  if (connection->start(where.host, where.port, boost::asio::ip::address()) < 0) {
    source.release_connection(request.segment, connection);
    request.set_result(err_failed);
    return err_failed;
  }
  return 0;
}

// The connect step of every route, run while the source lives.
http_connection::callback_type connect_step(source_zq_resource_base& source,
                                            std::shared_ptr<source_async_read_ctx> request, const segment_route& route,
                                            http_connection::callback_type on_no_connection) {
  std::weak_ptr<source_zq_resource_base> weak = source.shared_from_this();
  // The request is held strongly and the route copied, so both outlast the caller; only the source
  // may be gone by the time this runs.
  return [weak, request, route, on_no_connection](const boost::system::error_code& error,
                                                  std::shared_ptr<http_connection> connection) {
    std::shared_ptr<source_zq_resource_base> alive = weak.lock();
    if (!alive) return;
    if (!error) {
      request->set_result(0);
      return;
    }
    // A handler given by the caller takes over completely: no result is set, the source is not
    // told, and the stored address stays.
    if (on_no_connection) {
      on_no_connection(error, std::move(connection));
      return;
    }
    ENGINE_LOG(log_debug, "segment GET to the %s: #%d [%" PRId64 ", %" PRId64 "] url %s: %s\n", route.name,
               request->segment, request->first, request->last, request->url.c_str(), error.message().c_str());
    std::shared_ptr<source_async_read_ctx> ended = request;
    ended->set_result(route.connect_failure);
    alive->on_segment_data(error, ended, connection);
    // Of the routes in the header only the one to the delivery address asks for this, so a proxy
    // that does not answer does not cost the segment an address that may still work.
    if (route.forget_address) alive->set_cdn_address(ended->segment, std::string());
  };
}

}  // namespace

std::shared_ptr<http_connection> new_get_connection(boost::asio::io_context& io, const std::string& url,
                                                    http_headers headers, bool whole_body, int idle_timeout_s,
                                                    http_connection::callback_type on_connect,
                                                    http_connection::callback_type on_data, host_port& where) {
  boost::system::error_code ec;
  where = parse_host_port(url, ec);
  http_output out;
  if (ec || http_write_request(out, "GET", where.path, where.host, where.port, headers, false, nullptr) < 0) {
    return nullptr;
  }
  auto connection = std::make_shared<http_connection>(io, whole_body, std::move(on_connect), std::move(on_data),
                                                      std::make_shared<http_response_parser>());
  // The request waits in the connection's queue before any connect, so the caller only has to
  // start it towards where.
  connection->enqueue(out);
  connection->set_idle_timeout(idle_timeout_s);
  connection->set_connect_timeout(segment_connect_timeout_s);
  return connection;
}

bool accelerator_route_open(const source_async_read_ctx& request, std::string& proxy) {
  // Tested first, so the link is not asked, and proxy is left alone, when acceleration is off or
  // this request has already gone past the proxy.
  if (!config::instance()->acc || request.skip_accelerator) return false;
  uint16_t port = 0;
  get_accelerator_proxy_address(get_accelerator_link(), &proxy, nullptr, &port);
  return port != 0;
}

int ranged_get(source_zq_resource_base& source, const std::shared_ptr<source_async_read_ctx>& request,
               const std::string& url, const segment_route& route, http_connection::callback_type on_data,
               http_connection::callback_type on_no_connection) {
  if (source.state() != source_open || url.empty()) {
    request->set_result(err_refused);
    return err_refused;
  }
  http_headers headers;
  // The range begins at current, not first, so a repeated request asks only for what is missing:
  // with first 0, current 5000 and last 9999 it asks from 5000. A whole-body route expects an
  // answer about the segment rather than its bytes, so it sends no range.
  if (!route.whole_body) headers["Range"] = vl_range_value(request->current, request->last);
  host_port where;
  auto connection = new_get_connection(source.io_service(), url, headers, route.whole_body, route.idle_timeout_s,
                                       connect_step(source, request, route, std::move(on_no_connection)),
                                       std::move(on_data), where);
  return start_segment_get(source, *request, connection, where);
}

http_response_parser* response_of(const std::shared_ptr<http_connection>& connection) {
  return connection && connection->parser() ? connection->parser()->as_response_parser() : nullptr;
}

bool reply_still_coming(const std::shared_ptr<http_connection>& connection, http_response_parser& reply) {
  if (reply.is_finished() || reply.is_erroneous()) return false;
  if (reply.chunked()) connection->read();
  return true;
}

// The bytes are copied before the list is cleared, so the buffer does not depend on the parser
// afterwards. A second call without new data returns an empty buffer.
std::shared_ptr<buffer> take_joined_body(http_parser& reply) {
  auto joined = std::make_shared<buffer>();
  for (const auto& piece : reply.body()) {
    const auto bytes = piece->data();
    joined->sputn(static_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  reply.body().clear();
  return joined;
}

std::string buffer_text(const std::shared_ptr<buffer>& b) {
  if (!b) return std::string();
  const auto bytes = b->data();
  // Built with an explicit length, so zero bytes inside the body are kept.
  return std::string(static_cast<const char*>(bytes.data()), bytes.size());
}

// Called again for each arrival of the same reply. Two offsets drive it: reply_at, where the
// reply's next byte belongs, and current, the next byte wanted. While reply_at is behind, bytes
// are dropped; once they meet, bytes are stored and both advance together.
int store_segment_reply(source_zq_resource_base& source, source_async_read_ctx& request, http_parser& reply) {
  // Nothing yet; or the end of a reply whose bytes came before.
  if (reply.body().empty() && !(request.first_data && reply.is_finished())) return 0;
  const bool ranged = !reply.get_header("Content-Range").empty();
  std::shared_ptr<cache_aggregation> cache = source.get_segment_cache(request.segment);
  if (!request.first_data) {
    // A reply without a range carries the segment from its first byte.
    const int64_t at = ranged ? reply.range_start() : 0;
    // One that starts after the request's position would leave a gap.
    if (at > request.current) return err_refused;
    const int64_t size = ranged ? reply.total_length() : reply.content_length();
    if (size > segment_size_limit) return err_refused;
    // Start and size are judged once per request; later pieces skip this block and rely on
    // reply_at, which therefore has to be set here.
    request.first_data = 1;
    request.reply_at = at;
    // A reply gives a segment its size when none is known yet, or a smaller
    // one; a size the play list gave never grows by what a reply announces.
    if (size > 0 && (cache->get_range_end() == open_range_end || size - 1 < cache->get_range_end())) {
      // Offsets are inclusive, so a size of 5000 makes 4999 the last one. With 4999 known, an
      // announced 4000 shrinks the segment to 3999, while 6000 changes nothing.
      cache->max_offset(size - 1);
      source.update_segment_size(request.segment, size);
    }
    // The server did not keep to the range: asked again by windows, it
    // would send all this again each time. This reply is read on instead.
    if (!ranged || at < request.current) {
      request.streamed = true;
      request.last = cache->get_range_end();
    }
  }
  // No further than the request's range, and a stream no further than the
  // window ahead of the reader.
  if (request.last < 0) request.last = cache->get_range_end();
  // bound limits what is stored now, while request.last decides when the request is complete.
  // Keeping them apart lets a stream pause at the window's edge without counting as done.
  int64_t bound = request.last;
  if (request.streamed) bound = std::min(bound, source.window_end(request.segment));
  cache_aggregation::block_list blocks;
  auto& pieces = reply.body();
  while (!pieces.empty() && request.current <= request.last) {
    buffer& piece = *pieces.front();
    const int64_t size = static_cast<int64_t>(piece.size());
    if (size == 0) {
      // The branches below leave a used-up piece at the front of the list; it is removed here on
      // the next round.
      pieces.pop_front();
      continue;
    }
    if (request.reply_at < request.current) {
      // With reply_at 800, current 1000 and a piece of 500 bytes, 200 are dropped and the next
      // round stores the other 300 from offset 1000.
      const int64_t skip = std::min(size, request.current - request.reply_at);
      piece.consume(static_cast<int>(skip));
      request.reply_at += skip;
      request.dropped += skip;
      continue;
    }
    // With current 1000, bound 4999 and a piece of 6000 bytes, 4000 are taken. The next round
    // finds 2000 left but room for none, and stops; they stay at the front of the parser's list.
    const int64_t take = std::min(size, bound - request.current + 1);
    if (take <= 0) break;  // the rest waits for room in the window
    const int64_t end = request.current + take - 1;
    auto block = std::make_shared<buffer>(request.current, end, cache_aggregation::data_kind);
    block->sputn(boost::asio::buffer_cast<const char*>(piece.data()), static_cast<std::streamsize>(take));
    piece.consume(static_cast<int>(take));
    blocks.push_back(block);
    request.current = end + 1;
    request.reply_at = end + 1;
  }
  if (!blocks.empty()) cache->put_cache_block(blocks);
  if (request.current > request.last) {
    pieces.clear();  // past the range: not kept
    return 1;
  }
  // A whole-segment reply without a length that ended: the segment ends here.
  if (!ranged && reply.is_finished() && pieces.empty() && cache->get_range_end() == open_range_end &&
      request.current > 0) {
    // current is one past the last stored byte, so it equals the size: after bytes 0 to 4999 it is
    // 5000, and the last offset is 4999. The test for empty pieces above matters, since bytes
    // still waiting for room would otherwise be cut off.
    cache->max_offset(request.current - 1);
    source.update_segment_size(request.segment, request.current);
    request.last = request.current - 1;
    return 1;
  }
  return 0;
}

}  // namespace zorvi

namespace zorvi {

bool pass_reply_piece(source_zq_resource_base& source, std::shared_ptr<source_async_read_ctx>& request,
                      const std::shared_ptr<http_connection>& connection, http_parser& reply) {
  // Storing comes before the source is told, so the bytes are already in the cache when
  // on_segment_data runs.
  const int stored = store_segment_reply(source, *request, reply);
  if (stored < 0) {
    request->set_result(err_failed);
    return false;
  }
  if (stored > 0) {
    request->set_result(0);
    return false;
  }
  // Pieces the window has no room for yet.
  const bool waiting = !reply.body().empty();
  // A finished reply with pieces still waiting is not over yet: ending it here would lose bytes
  // that were received but not stored.
  if (!waiting && (reply.is_finished() || reply.is_erroneous())) {
    // A reply cut short is asked again from where it stopped.
    request->set_result(request->first_data && reply.is_finished() ? 0 : -1);
    return false;
  }
  request->set_result(0);
  source.on_segment_data(boost::system::error_code(), request, connection);
  if (waiting) {
    // Reading on now would only pile up more pieces in the parser beyond what the window allows.
    connection->hold_reading();
  } else if (response_of(connection) && response_of(connection)->chunked()) {
    connection->read();
  }
  return true;
}

bool adopt_delivery_address(source_zq_resource_base& source, source_async_read_ctx& request,
                            const std::string& address) {
  // Checked before either write, so the request's url and the source's record for the segment
  // change together or not at all.
  if (!is_usable_reply_url(address)) return false;
  request.url = address;
  source.set_cdn_address(request.segment, address);
  return true;
}

bool take_proxy_piece(source_zq_resource_base& source, const boost::system::error_code& error,
                      std::shared_ptr<source_async_read_ctx>& request,
                      const std::shared_ptr<http_connection>& connection, http_parser& reply) {
  if (pass_reply_piece(source, request, connection, reply)) return true;
  // pass_reply_piece returns false both for a good end and for a failure; the result tells them
  // apart. On failure the source is not told, so the caller can send the same request another way,
  // continuing from its current position.
  if (request->result() != 0) return false;
  end_ranged_get(source, error, request, connection);
  return true;
}

void end_ranged_get(source_zq_resource_base& source, const boost::system::error_code& error,
                    std::shared_ptr<source_async_read_ctx>& request,
                    const std::shared_ptr<http_connection>& connection) {
  // Cleared before the source is told, so an attempt begun from on_segment_data no longer finds
  // the failed address.
  if (request->result() < 0) source.set_cdn_address(request->segment, std::string());
  http_parser* reply = connection ? connection->parser().get() : nullptr;
  const bool over = reply && (reply->is_finished() || reply->is_erroneous());
  // A request can succeed while its reply is still running, for example when the range is complete
  // but the server sends more; left open, the connection would go on receiving bytes that nothing
  // needs.
  if (connection && (request->result() < 0 || !over)) connection->close(true, false);
  source.on_segment_data(error, request, connection);
}

}  // namespace zorvi
