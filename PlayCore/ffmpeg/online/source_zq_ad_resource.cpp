/*
 * Plays a clip as one segment of unknown length and fetches it in two steps. download_i first asks
 * the clip address where the bytes are; vl_getflashpath_on_data stores the answer in the segment's
 * record and passes the same request on to cdn_download, and later downloads go there directly.
 * The first data set the total size, which is_data_ready weighs against the cached bytes. Both the
 * address and the size live in video_info_, read and written here under the lock.
 */
#include "PlayCore/ffmpeg/online/source_zq_ad_resource.h"

#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/core/engine_log.h"
#include "PlayCore/ffmpeg/net/http_parser.h"
#include "PlayCore/ffmpeg/net/service_constants.h"
#include "PlayCore/ffmpeg/online/pt_replies.h"
#include "PlayCore/ffmpeg/online/segment_get.h"

#include <algorithm>
#include <cinttypes>
#include <memory>
#include <sstream>

namespace zorvi {

using guard = std::lock_guard<std::recursive_mutex>;
using error_code = boost::system::error_code;
using connection_ptr = std::shared_ptr<http_connection>;
using read_request = std::shared_ptr<source_async_read_ctx>;

source_zq_ad_resource::source_zq_ad_resource() { kind_ = ad_kind; }
source_zq_ad_resource::~source_zq_ad_resource() = default;

int source_zq_ad_resource::open_i(std::shared_ptr<source_async_open_ctx>& request) {
  if (!request || request->url.empty() || state_ == source_open) return err_refused;
  // Everything before the "http" prefix is cut off, and an address without that prefix fails the
  // open.
  const size_t p = url_.find(http_scheme_prefix);
  if (p == std::string::npos) {
    state_ = source_open_failed;
    request->set_result(err_refused);
    return err_refused;
  }
  url_ = url_.substr(p);
  request->set_result(0);
  {
    guard g(lock);
    drop_cache(-1);
    video_info_.segments.clear();
    video_info_.segment(0);
    segment_count_ = 1;
    video_info_.size_known = 1;
    preload_bits.assign(2, false);
  }
  tell_segment_count(1);
  get_segment_cache(0);
  // The clip's end is open until its first data tell its size.
  request_range(0, 0, INT64_MAX);
  // Set last, once the segment, its cache and its range exist, because reads are refused until the
  // state is open.
  state_ = source_open;
  return 0;
}

// Ready at the end of the clip or at the byte threshold: 200000 cached plus 4800 asked make
// 204800, which is enough. A clip of 150000 bytes never gets that far and becomes ready when all
// of it is cached. A total of 0 means the size is not known yet.
int source_zq_ad_resource::is_data_ready(int bytes, int) {
  int cached = 0;
  check_cache(current_segment_, read_offset_, cached);
  int64_t total = 0;
  {
    guard g(lock);
    total = video_info_.total_size;
  }
  if (total != 0 && static_cast<uint64_t>(read_offset_) + static_cast<uint64_t>(cached) >= static_cast<uint64_t>(total)) {
    return 1;
  }
  return static_cast<int64_t>(cached) + bytes >= ready_bytes ? 1 : 0;
}

std::string source_zq_ad_resource::cdn_address(int n) {
  guard g(lock);
  return video_info_.segment(n).cdn_address;
}

int source_zq_ad_resource::download_i(read_request& request) {
  if (!request || request->segment < 0) return err_refused;
  const std::string address = cdn_address(request->segment);
  ENGINE_LOG(log_debug, "source_zq_ad_resource::download_i request for [%" PRId64 ", %" PRId64 "]\n", request->first,
             request->last);
  if (address.empty()) return vl_getflashpath(request);
  request->url = address;
  return cdn_download(request);
}

int source_zq_ad_resource::vl_getflashpath(read_request& request) {
  return ranged_get(*this, request, url_, to_segment_address, &source_zq_ad_resource::vl_getflashpath_on_data);
}

int source_zq_ad_resource::cdn_download(read_request& request) {
  return ranged_get(*this, request, request->url, to_delivery_address, &source_zq_ad_resource::cdn_download_on_data);
}

void source_zq_ad_resource::vl_getflashpath_on_data(const error_code& error, connection_ptr connection,
                                                    read_request request) {
  http_response_parser* reply = response_of(connection);
  std::string address;
  if (!error && reply) {
    if (reply_still_coming(connection, *reply)) return;
    // A redirect carries the address in its header, a 200 in its JSON body. Any other status
    // leaves the address empty, as does a body that does not parse.
    if (reply->status_code() == 302) {
      address = reply->get_header("Location");
    } else if (reply->status_code() == 200 && !reply->body().empty()) {
      if (parse_clip_server(buffer_text(take_joined_body(*reply)), address) != 0) address.clear();
    }
  }
  // Closed whatever the answer was; the bytes are fetched over a connection of their own.
  if (connection) connection->close(true, false);
  if (!adopt_delivery_address(*this, *request, address)) {
    request->set_result(err_failed);
    // The error code may be success here, when a reply arrived but named no usable address; the
    // failure then travels in the request's result.
    on_segment_data(error, request, connection);
    // An error word already set for the play is kept.
    if (play_error() == 0) end_play(ad_address_error, "vl_getflashpath_on_data for ad error", 0);
    return;
  }
  request->set_result(0);
  release_connection(request->segment, connection);
  // If nothing could be sent, no handler will follow, so the request is completed here.
  if (cdn_download(request) < 0) on_segment_data(error_code(), request, connection_ptr());
}

// Runs for each arriving piece of the clip and ends the request once, after the last piece or on a
// failure.
void source_zq_ad_resource::cdn_download_on_data(const error_code& error, connection_ptr connection,
                                                 read_request request) {
  http_response_parser* reply = response_of(connection);
  if (!error && !reply) return;
  // Noted before the piece is passed on, since that sets first_data; the size is thus taken from
  // the headers only once.
  const bool first = !request->first_data;
  if (!error && http_status_is_acceptable(reply->status_code())) {
    const bool more = pass_reply_piece(*this, request, connection, *reply);
    if (first && request->first_data) {
      // The clip's size: the Content-Range total, or the length of a reply
      // that carries the whole clip (a clip shorter than the readiness
      // threshold would otherwise never be ready).
      const bool ranged = !reply->get_header("Content-Range").empty();
      guard g(lock);
      // For "bytes 0-999/5000" the content length is 1000 but the clip has 5000 bytes, so the
      // range's total wins. A negative length becomes 0, which is_data_ready reads as unknown.
      video_info_.total_size = std::max<int64_t>(0, ranged ? reply->total_length() : reply->content_length());
    }
    if (!more && request->result() == 0) {
      // A clip sent without a length is known once it has ended.
      guard g(lock);
      if (video_info_.total_size == 0) video_info_.total_size = video_info_.segment(request->segment).size;
    }
    if (more) return;
  } else {
    request->set_result(err_failed);
  }
  end_ranged_get(*this, error, request, connection);
}

}  // namespace zorvi
