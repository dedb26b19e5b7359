// The sister-service source's downloads. A segment's address does not serve
// the media: it answers with the segment's real address (an XML "f"
// element) or redirects to another segment address. Each byte range goes
// through the accelerator's proxy while it serves, else to the real address
// once known, else to the segment address first.
#include "PlayCore/ffmpeg/online/source_pt_resource.h"

#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/core/engine_log.h"
#include "PlayCore/ffmpeg/net/http_parser.h"
#include "PlayCore/ffmpeg/online/pt_replies.h"
#include "PlayCore/ffmpeg/online/segment_get.h"
#include "PlayCore/ffmpeg/online/vl_request_texts.h"

#include <cinttypes>
#include <memory>

namespace zorvi {

using guard = std::lock_guard<std::recursive_mutex>;
using error_code = boost::system::error_code;
using connection_ptr = std::shared_ptr<http_connection>;
using read_request = std::shared_ptr<source_async_read_ctx>;

// Copies the addresses out under the lock, so that callers build requests without holding it.
// Either pointer may be null when that address isn't wanted. An index outside the list gives false
// and leaves both outputs as they were.
bool source_pt_resource::record_addresses(int n, std::string* url, std::string* cdn_address) {
  guard g(lock);
  if (n < 0 || n >= static_cast<int>(video_info_.segments.size())) return false;
  if (url) *url = video_info_.segments[n].url;
  if (cdn_address) *cdn_address = video_info_.segments[n].cdn_address;
  return true;
}

// An index outside the current list is ignored without a sign, since the list can have been laid
// out again while a reply was on its way.
void source_pt_resource::set_record_url(int n, const std::string& url) {
  guard g(lock);
  if (n >= 0 && n < static_cast<int>(video_info_.segments.size())) video_info_.segments[n].url = url;
}

// Chooses the route afresh on each call, which fall_back relies on when it sends the same request
// here a second time. A null request or negative segment is refused with no result stored; a
// segment missing from the list also gets err_refused in the request.
int source_pt_resource::download_i(read_request& request) {
  if (!request || request->segment < 0) return err_refused;
  const int n = request->segment;
  ENGINE_LOG(log_debug, "source_pt_resource::download_i #%d request for [%" PRId64 ", %" PRId64 "]\n", n,
             request->first, request->last);
  std::string url;
  std::string cdn_address;
  if (!record_addresses(n, &url, &cdn_address)) {
    request->set_result(err_refused);
    return err_refused;
  }
  const config& cfg = *config::instance();
  std::string proxy;
  if (accelerator_route_open(*request, proxy)) {
    // The proxy is pointed at the delivery address if one is known, and otherwise at the segment
    // address.
    request->url = vl_accelerator_url(cdn_address.empty() ? url : cdn_address, proxy, cfg.ua, false);
    if (n != current_segment_ && cfg.accpreload) set_preloading(n, true);
    return netacc_download(request);
  }
  set_preloading(n, false);
  if (!cdn_address.empty()) {
    request->url = cdn_address;
    return download_range(request);
  }
  // The redirect count starts again here only. get_flashpath calls itself through its reply
  // handler without passing this line, so one download_i has a single budget for its whole chain
  // of redirects.
  redirects_.erase(n);
  return get_flashpath(request);
}

// Sends to request->url, which download_i has filled with the proxy's address. This is the one
// route with a connect handler of its own, because a proxy that can't be reached still leaves the
// direct way.
int source_pt_resource::netacc_download(read_request& request) {
  return ranged_get(*this, request, request->url, via_accelerator, &source_pt_resource::netacc_download_on_data,
                    &source_pt_resource::netacc_no_connection);
}

// Sends to request->url, so the delivery address must be in it beforehand: download_i puts it
// there, or get_flashpath_on_data after adopting one.
int source_pt_resource::download_range(read_request& request) {
  return ranged_get(*this, request, request->url, to_delivery_address, &source_pt_resource::download_range_on_data);
}

// The error code handed on is an empty, successful one, so the failure is carried by the result
// alone and must be stored before on_segment_data runs.
void source_pt_resource::fail_request(read_request& request, const connection_ptr& connection) {
  request->set_result(err_failed);
  on_segment_data(error_code(), request, connection);
}

// The failure count and the skip mark have to be set before download_i, which picks the route
// again. The proxy's connection is closed and given back first, so the second attempt starts
// without it. If that attempt can't be sent, the request ends here with an empty connection.
void source_pt_resource::fall_back(read_request& request, const connection_ptr& connection) {
  ++accelerator_failures[request->segment];
  request->skip_accelerator = 1;
  if (connection) {
    connection->close(true, false);
    release_connection(request->segment, connection);
  }
  if (download_i(request) < 0) fail_request(request, connection_ptr());
}

void source_pt_resource::netacc_no_connection(const error_code& error, connection_ptr connection,
                                              read_request request) {
  ENGINE_LOG(log_info, "netacc_download_on_connect val %d msg %s\n", error.value(), error.message().c_str());
  fall_back(request, connection);
}

// Whatever doesn't return early ends in fall_back. A 302 brings no media: its address is adopted,
// and the request then goes the direct way. A 206 whose piece is taken keeps the request on the
// proxy, while a 200 is not accepted on this route.
void source_pt_resource::netacc_download_on_data(const error_code& error, connection_ptr connection,
                                                 read_request request) {
  if (error) {
    ENGINE_LOG(log_info, "netacc_download_on_data val %d msg %s\n", error.value(), error.message().c_str());
    fall_back(request, connection);
    return;
  }
  http_response_parser* reply = response_of(connection);
  if (!reply) return;
  const int status = reply->status_code();
  if (status == 302) {
    adopt_delivery_address(*this, *request, reply->get_header("Location"));
  } else if (status == 206 && take_proxy_piece(*this, error, request, connection, *reply)) {
    return;  // only the bytes themselves are taken from the proxy
  }
  fall_back(request, connection);
}

// Also runs for each redirect, so the checks are repeated then: a source that is no longer open
// stops the chain. The address is read from the record and not from request->url, which is how a
// redirect stored by set_record_url takes effect.
int source_pt_resource::get_flashpath(read_request& request) {
  const int n = request->segment;
  std::string url;
  if (state_ != source_open || n >= segment_count_ || !record_addresses(n, &url, nullptr) || url.empty()) {
    request->set_result(err_refused);
    return err_refused;
  }
  return ranged_get(*this, request, url, to_segment_address, &source_pt_resource::get_flashpath_on_data);
}

// r starts at -1 and becomes 0 only when an address has been both read and adopted, so an error,
// another status, an empty body or one redirect too many all reach the failure branch.
void source_pt_resource::get_flashpath_on_data(const error_code& error, connection_ptr connection,
                                               read_request request) {
  const int n = request->segment;
  http_response_parser* reply = response_of(connection);
  int r = -1;
  if (!error && reply) {
    // The handler is left until the reply is whole; an XML body cut short could not be read for
    // its address.
    if (reply_still_coming(connection, *reply)) return;
    const std::string location = reply->get_header("Location");
    if (reply->status_code() == 302 && !location.empty()) {
      // Another segment address: ask it, a bounded number of times.
      if (++redirects_[n] <= redirect_limit && is_usable_reply_url(location)) {
        // The count was raised before it was compared: with a limit of 5, redirects one to five
        // are followed and the sixth leaves r at -1. The new address replaces the old one in the
        // record, so later requests for this segment begin there too.
        set_record_url(n, location);
        connection->close(true, false);
        release_connection(n, connection);
        if (get_flashpath(request) < 0) fail_request(request, connection_ptr());
        return;
      }
    } else if (reply->status_code() == 200 && !reply->body().empty()) {
      std::string address;
      if (parse_pt_real_path(buffer_text(take_joined_body(*reply)), address) == 0 &&
          adopt_delivery_address(*this, *request, address)) {
        r = 0;
      }
    }
  }
  if (r < 0) {
    // error can be a success here, when the reply arrived but was of no use, so the result has to
    // tell the failure. The connection goes along to on_segment_data and is not released here.
    request->set_result(r);
    if (connection) connection->close(true, false);
    on_segment_data(error, request, connection);
    return;
  }
  // The lookup is over but the bytes are not here yet: the same request goes out again, now to the
  // adopted address, once the lookup's connection has been given back.
  request->set_result(0);
  connection->close(true, false);
  release_connection(n, connection);
  if (download_range(request) < 0) fail_request(request, connection_ptr());
}

// Runs for each piece of the reply. While pass_reply_piece returns true the request stays open;
// otherwise it ends in end_ranged_get. There is no further route from here, so a transport error
// or a status other than 200 and 206 fails the request.
void source_pt_resource::download_range_on_data(const error_code& error, connection_ptr connection,
                                                read_request request) {
  http_response_parser* reply = response_of(connection);
  if (error) {
    ENGINE_LOG(log_status, "ID_SEG: evid %s seg %d rt %.1fms evt %d sp %d st %d\n", evid().c_str(), request->segment,
               play_clock() * 1000.0, 2002, 0, 0);
    request->set_result(err_failed);
  } else if (!reply) {
    return;
  } else if (reply->status_code() == 200 || reply->status_code() == 206) {
    if (pass_reply_piece(*this, request, connection, *reply)) return;
    ENGINE_LOG(log_info, "cdn下载结束： %" PRId64 "-%" PRId64 " 状态为%s", request->first, request->current,
               request->result() == 0 ? "完成" : "出错");
  } else {
    request->set_result(err_failed);
  }
  end_ranged_get(*this, error, request, connection);
}

}  // namespace zorvi
