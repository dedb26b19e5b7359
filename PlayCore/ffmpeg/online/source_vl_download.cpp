// The main online source's downloads: each byte range of a segment goes
// through the accelerator's local proxy while it serves (and the segment has
// not failed there), else to the segment's delivery address once known, else
// to the segment address, whose answer names the delivery address.
#include "PlayCore/ffmpeg/online/source_vl_resource.h"

#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/net/url_parts.h"
#include "PlayCore/ffmpeg/net/cache_aggregation.h"
#include "PlayCore/ffmpeg/net/http_connection.h"
#include "PlayCore/ffmpeg/net/http_parser.h"
#include "PlayCore/ffmpeg/net/http_writer.h"
#include "PlayCore/ffmpeg/net/zorvi_error.h"
#include "PlayCore/ffmpeg/online/cjson_access.h"
#include "PlayCore/ffmpeg/online/segment_get.h"
#include "PlayCore/ffmpeg/online/vl_request_texts.h"
#include "PlayCore/ffmpeg/core/engine_log.h"

#include <cinttypes>
#include <memory>

namespace zorvi {

using guard = std::lock_guard<std::recursive_mutex>;
using error_code = boost::system::error_code;
using connection_ptr = std::shared_ptr<http_connection>;
using read_request = std::shared_ptr<source_async_read_ctx>;

namespace {

bool is_ok_status(int status) { return status == 200 || status == 206; }

// Counts the bytes held so far and not the announced length, so it can be asked before the reply
// is complete.
int64_t body_bytes(http_parser& parser) {
  int64_t n = 0;
  for (const auto& piece : parser.body()) n += static_cast<int64_t>(piece->size());
  return n;
}

}  // namespace

// An unknown segment gives an empty string and leaves *cdn_address untouched. download_i builds on
// this: its own string stays empty, the request goes on to getflashpath, and the empty address is
// refused there.
std::string source_vl_resource::segment_address(int segment, std::string* cdn_address) {
  guard g(lock);
  if (segment < 0 || segment >= static_cast<int>(video_info_.segments.size())) return std::string();
  if (cdn_address) *cdn_address = video_info_.segments[segment].cdn_address;
  return video_info_.segments[segment].url;
}

// Picks the route anew on each call, so reroute and netacc_no_connection can send the same request
// through it again after marking it to skip the accelerator.
int source_vl_resource::download_i(read_request& request) {
  if (!request || request->segment < 0) return err_refused;
  const int n = request->segment;
  ENGINE_LOG(log_debug, "source_vl_resource::download_i #%d request for [%" PRId64 ", %" PRId64 "]\n", n,
           request->first, request->last);
  const config& cfg = *config::instance();
  std::string proxy;
  if (accelerator_route_open(*request, proxy)) {
    // A segment counts as a preload only if it isn't the current one and preloading is configured.
    // The same flag goes into the proxy's address and into the preloading mark, so the two agree.
    const bool preload = n != current_segment_ && cfg.accpreload;
    request->url = vl_accelerator_url(segment_address(n, nullptr), proxy, cfg.ua, preload);
    if (preload) set_preloading(n, true);
    return netacc_download(request);
  }
  std::string cdn_address;
  segment_address(n, &cdn_address);
  // A request that goes past the accelerator is no preload, so a mark left by an earlier attempt
  // is cleared.
  set_preloading(n, false);
  if (!cdn_address.empty()) {
    request->url = cdn_address;
    return cdn_download(request);
  }
  return getflashpath(request);
}

// Expects the proxy's address in request->url. A failed connect has its own handler, because the
// direct routes are still open then.
int source_vl_resource::netacc_download(read_request& request) {
  ENGINE_LOG(log_debug, "source_vl_resource::netacc_download: segment:%d\n", request->segment);
  return ranged_get(*this, request, request->url, via_accelerator, &source_vl_resource::netacc_download_on_data,
                    &source_vl_resource::netacc_no_connection);
}

// Sends to request->url, which must hold the delivery address by now, from download_i or from the
// flash-path answer.
int source_vl_resource::cdn_download(read_request& request) {
  ENGINE_LOG(log_debug, "source_vl_resource::cdn_download: segment:%d\n", request->segment);
  return ranged_get(*this, request, request->url, to_delivery_address, &source_vl_resource::vl_download_on_data);
}

// Counts the failure against the segment and marks the request before download_i chooses again.
// The old connection is closed and released first. If nothing can be sent, the request is finished
// here under a successful error code, so only the result shows the failure.
void source_vl_resource::reroute(read_request& request, const connection_ptr& connection) {
  const int n = request->segment;
  ++accelerator_failures[n];
  request->skip_accelerator = 1;
  if (connection) {
    connection->close(true, false);
    release_connection(n, connection);
  }
  if (download_i(request) < 0) {
    request->set_result(err_failed);
    on_segment_data(error_code(), request, connection_ptr());
  }
}

// Differs from reroute in two ways: the segment's failure count isn't raised, and the original
// error is passed on if the second attempt can't be sent, so that on_segment_data can recognise
// and log a connection failure.
void source_vl_resource::netacc_no_connection(const error_code& error, connection_ptr connection,
                                              std::shared_ptr<source_async_read_ctx> request) {
  // The proxy is not there after all: this request goes past it.
  request->skip_accelerator = 1;
  release_connection(request->segment, connection);
  if (download_i(request) < 0) {
    request->set_result(err_failed);
    on_segment_data(error, request, connection_ptr());
  }
}

// The proxy can answer with a redirect, with a text that names the server, or with the media. Only
// media whose piece is taken stays on this route. The first two at best yield an address to adopt,
// and then go on to reroute like any failure.
void source_vl_resource::netacc_download_on_data(const error_code& error, connection_ptr connection,
                                                 std::shared_ptr<source_async_read_ctx> request) {
  if (error) {
    ENGINE_LOG(log_debug, "netacc_download_on_data val %d msg %s rctx first %" PRId64 " rd %" PRId64 " last %" PRId64 "\n",
             error.value(), error.message().c_str(), request->first, request->current, request->last);
    reroute(request, connection);
    return;
  }
  http_response_parser* reply = response_of(connection);
  if (!reply) return;
  const int status = reply->status_code();
  ENGINE_LOG(log_debug, "netacc_download_on_data parser state %d status %d\n", reply->get_state(), status);
  if (status == 302) {
    adopt_delivery_address(*this, *request, reply->get_header("Location"));
  } else if (status == 200 && reply->get_header("Content-Type").find("video") == std::string::npos) {
    // Not the bytes but where to fetch them: a flash-path answer, read whole.
    if (body_bytes(*reply) <= static_cast<int64_t>(flashpath_reply_limit)) {
      // The size is tested on each call before waiting for more, so a long reply that isn't video
      // is given up once it passes the limit, and not gathered to its end. A body of exactly the
      // limit is still read.
      if (reply_still_coming(connection, *reply)) return;
      std::string server;
      if (parse_flashpath_server(take_joined_body(*reply), server) == 0) adopt_delivery_address(*this, *request, server);
    }
  } else if (is_ok_status(status) && take_proxy_piece(*this, error, request, connection, *reply)) {
    // The request stays with the proxy. A false from take_proxy_piece leads to reroute instead.
    return;
  }
  reroute(request, connection);
}

// Receives the media from the delivery address piece by piece. While pass_reply_piece returns true
// the request stays open. An error or a status other than 200 and 206 stores err_failed, and
// end_ranged_get then closes the request with no other route tried.
void source_vl_resource::vl_download_on_data(const error_code& error, connection_ptr connection,
                                             std::shared_ptr<source_async_read_ctx> request) {
  http_response_parser* reply = response_of(connection);
  if (error) {
    ENGINE_LOG(log_debug, "vl_download_on_data. err_value=%d, err_txt=%s, segment=%d\n", error.value(),
             error.message().c_str(), request->segment);
    ENGINE_LOG(log_status, "ID_SEG: evid %s seg %d rt %.1fms evt %d sp %d st %d\n", evid().c_str(), request->segment,
             play_clock() * 1000.0, 2002, 0, 0);
    request->set_result(err_failed);
  } else if (!reply) {
    return;
  } else {
    ENGINE_LOG(log_debug, "parser->status()=%d", reply->get_state());
    if (is_ok_status(reply->status_code())) {
      ENGINE_LOG(log_debug, "process data\n");
      if (pass_reply_piece(*this, request, connection, *reply)) return;
      // The stored range is half open: first 0 and current 1000 mean that bytes 0 to 999 are in,
      // and that 1000 is the next one.
      ENGINE_LOG(log_debug, "vl_download_on_data #%d stored [%" PRId64 ", %" PRId64 ") parser state %d\n",
                 request->segment, request->first, request->current, reply->get_state());
    } else {
      request->set_result(err_failed);
    }
  }
  end_ranged_get(*this, error, request, connection);
}

// Refuses when the source isn't open or the segment has no address, and stores the refusal in the
// request as well as returning it. The segment address is passed on directly and doesn't go
// through request->url.
int source_vl_resource::getflashpath(read_request& request) {
  const int n = request->segment;
  const std::string address = segment_address(n, nullptr);
  if (state_ != source_open || n >= segment_count_ || address.empty()) {
    request->set_result(err_refused);
    return err_refused;
  }
  ENGINE_LOG(log_debug, "source_vl_resource::getflashpath #%d\n", n);
  return ranged_get(*this, request, address, to_segment_address, &source_vl_resource::vl_getflashpath_on_data);
}

// A 302 and a 200 lead to the same place: the Location header or the server named in the body is
// taken as the delivery address itself, so no chain of redirects is followed here. The reply is
// awaited whole before either is read.
void source_vl_resource::vl_getflashpath_on_data(const error_code& error, connection_ptr connection,
                                                 std::shared_ptr<source_async_read_ctx> request) {
  http_response_parser* reply = response_of(connection);
  int r = 0;
  if (error || !reply) {
    r = -1;
  } else if (reply_still_coming(connection, *reply)) {
    return;
  } else {
    std::string address;
    if (reply->status_code() == 302) {
      address = reply->get_header("Location");
    } else if (reply->status_code() != 200 || parse_flashpath_server(take_joined_body(*reply), address) < 0) {
      // Cleared so that nothing from a refused reply can be taken for an address.
      address.clear();
    }
    if (!adopt_delivery_address(*this, *request, address)) r = -1;
  }
  // Closed on both outcomes, but what follows differs: a failure passes the connection to
  // on_segment_data, while success releases it here before the media request is sent. The test is
  // needed because a call without a reply may also come without a connection.
  if (connection) connection->close(true, false);
  if (r < 0) {
    ENGINE_LOG(log_debug, "source_vl_resource::vl_getflashpath_on_data val %d msg %s #%d\n", error.value(),
             error.message().c_str(), request->segment);
    request->set_result(r);
    on_segment_data(error, request, connection);
    return;
  }
  ENGINE_LOG(log_debug, "source_vl_resource::vl_getflashpath_on_data entry\n");
  release_connection(request->segment, connection);
  // cdn_download reads request->url, which download_i didn't fill on this route, so the adoption
  // above has to come first.
  if (cdn_download(request) < 0) {
    request->set_result(err_failed);
    on_segment_data(error, request, connection_ptr());
  }
}

// Looks inside the first member of the root object, whatever its name: {"a":{"server":"S"}} gives
// S, but {"server":"S"} gives flashpath_no_server, as its first member is the string itself. A
// text that doesn't parse and an empty object both give flashpath_not_json, with out untouched.
int source_vl_resource::parse_flashpath_server(const std::shared_ptr<buffer>& reply, std::string& out) {
  if (!reply) return err_refused;
  const auto bytes = reply->data();
  std::shared_ptr<cJSON> root =
      cjson_parse_shared(std::string(static_cast<const char*>(bytes.data()), bytes.size()));
  const cJSON* first = root ? root->child : nullptr;
  if (!first) return flashpath_not_json;
  out = cjson_get_string(first, "server", std::string());
  return out.empty() ? flashpath_no_server : 0;
}

// Lets the base finish the request first, then logs connection failures and the statuses 404 and
// 500. Callers may pass an empty connection: the status is then 0 and the error code alone
// decides, so a reroute that could not be sent logs nothing here.
int source_vl_resource::on_segment_data(const error_code& error, read_request& request,
                                        const connection_ptr& connection) {
  source_zq_resource_base::on_segment_data(error, request, connection);
  http_response_parser* reply = response_of(connection);
  const int status = reply ? reply->status_code() : 0;
  if (is_zorvi_error(error, zorvi_errc::could_not_resolve) || is_zorvi_error(error, zorvi_errc::could_not_connect) ||
      is_zorvi_error(error, zorvi_errc::conn_timeout) || status == 404 || status == 500) {
    ENGINE_LOG(log_status, "ID_SEG: evid %s seg %d rt %.1fms evt %d sp %d st %d\n", evid().c_str(),
             request ? request->segment : -1, play_clock() * 1000.0, 2001,
             0, 0);
  }
  return 0;
}

}  // namespace zorvi
