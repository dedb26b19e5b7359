// The sister-service source's open: the location, the segment-list and
// item-information requests and what their replies change in the source.
#include "PlayCore/ffmpeg/online/source_pt_resource.h"

#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/net/buffer.h"
#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/core/engine_log.h"
#include "PlayCore/ffmpeg/net/http_parser.h"
#include "PlayCore/ffmpeg/net/service_constants.h"
#include "PlayCore/ffmpeg/online/pt_replies.h"
#include "PlayCore/ffmpeg/online/segment_get.h"
#include "PlayCore/ffmpeg/online/dump_names.h"

#include "commons/paths.h"

#include <boost/asio/post.hpp>
#include <boost/lexical_cast.hpp>

#include <cinttypes>
#include <algorithm>
#include <climits>
#include <memory>
#include <sstream>

namespace zorvi {

using guard = std::lock_guard<std::recursive_mutex>;
using error_code = boost::system::error_code;
using connection_ptr = std::shared_ptr<http_connection>;
using open_request = std::shared_ptr<source_async_open_ctx>;

namespace {

// The dump is passed as an argument and not as the format, since percent signs in a reply would
// otherwise be read as conversions.
void log_reply(http_parser& reply) {
  std::ostringstream text;
  reply.dump(text);
  ENGINE_LOG(log_info, "%s", text.str().c_str());
}

}  // namespace

// kind_ belongs to the base class, so it can't stand in the initializer list and is set in the
// body.
source_pt_resource::source_pt_resource()
    : item_segs_url_(pt_item_segs_url), item_info_url_(pt_item_info_url), segment_file_url_(pt_segment_file_url) {
  kind_ = pt_kind;
}

source_pt_resource::~source_pt_resource() = default;

// Stores the service's code and not the name; parse_video_segs_info later converts that code to
// the number it compares qualities with. The lock is recursive, so the base may take it again.
void source_pt_resource::set_stream_type(const std::string& name) {
  guard g(lock);
  source_zq_resource_base::set_stream_type(pt_quality_code(name));
}

// Only 1 and 0 are an answer; any other value from pt_compare_quality means the two can't be
// ranked.
boost::logic::tribool source_pt_resource::compare_stream_type(const std::string& a, const std::string& b) {
  switch (pt_compare_quality(a, b)) {
    case 1: return true;
    case 0: return false;
    default: return boost::logic::indeterminate;
  }
}

// There are two ways to open. A stream-type switch with a held list goes straight to on_opened and
// needs no network. Otherwise the id and type are read from the location, both requests are
// started, and the call waits for their handlers before returning the result they left in the
// request.
int source_pt_resource::open_i(open_request& request) {
  if (!request || request->url.empty() || state_ == source_open) return err_refused;
  // A stream-type switch reads the held list again; without one it asks.
  const bool switching = take_reparse();
  if (switching && held_segment_list()) return on_opened(request, false);
  const std::string& location = request->url;
  const size_t query_at = location.find('?');
  const size_t id_start = std::min(pt_seg_scheme.size(), location.size());
  {
    guard g(lock);
    const size_t id_end = std::max(id_start, std::min(query_at, location.size()));
    evid_ = location.substr(id_start, id_end - id_start);
    password_.clear();
  }
  if (switching) {
    // The switch chose the type.
  } else if (query_at == std::string::npos) {
    set_stream_type("2");
  } else {
    // Splits the query at '&'. From "a=1&st=3" the second item has its '=' at 2 and gives "3". A
    // bare "st" gives an empty name, a later "st" replaces an earlier one, and a query without
    // "st" leaves the type as it was.
    std::istringstream query(location.substr(query_at + 1));
    std::string item;
    while (std::getline(query, item, '&')) {
      const size_t eq = item.find('=');
      if (item.substr(0, eq) == "st") set_stream_type(eq == std::string::npos ? std::string() : item.substr(eq + 1));
    }
  }
  // An empty id makes the first call return false, so such a location fails here with nothing
  // sent.
  if (!get_pelto_video_segs_info(request) || !get_pelto_video_info(request)) return err_failed;
  state_ = source_opening;
  request->wait();
  return request->result();
}

// Non-null only after a list has been parsed successfully, as the reply is stored after that step.
bool source_pt_resource::held_segment_list() {
  guard g(lock);
  return item_segs_reply != nullptr;
}

// With async set, the same call is posted to the I/O thread and its result is waited for and
// returned; the captured pointers keep the source and request alive until then. The direct call
// returns 0 after signalling, and the outcome is then found in the request.
int source_pt_resource::on_opened(open_request& request, bool async) {
  if (!request) return err_bad_argument;
  if (async) {
    auto self = std::static_pointer_cast<source_pt_resource>(shared_from_this());
    boost::asio::post(io_service(), [self, request]() mutable { self->on_opened(request, false); });
    request->wait();
    return request->result();
  }
  switch (state_.load()) {
    // A closed source is opened from the held reply. The pointer is copied under the lock, so the
    // buffer stays alive even if another reply replaces it during the parse. With no list held,
    // the parse refuses and the open fails.
    case source_closed: {
      std::shared_ptr<buffer> held;
      {
        guard g(lock);
        held = item_segs_reply;
      }
      // Set around the parse only, so that the length is logged as a continuance and not as a new
      // duration.
      reparsing_ = true;
      const int r = parse_video_segs_info(held, video_info_);
      reparsing_ = false;
      state_ = r < 0 ? source_open_failed : source_open;
      request->set_result(r);
      break;
    }
    case source_opening: break;
    case source_open_failed: request->set_result(err_bad_argument); break;
    case source_open: request->set_result(err_not_open); break;
    default: break;
  }
  request->signal();
  return 0;
}

// False when the connection can't be made or doesn't start. new_get_connection fills in the host
// and port that start needs.
bool source_pt_resource::start_open_request(const std::string& url, http_connection::callback_type on_connect,
                                            http_connection::callback_type on_data) {
  host_port where;
  auto connection = new_get_connection(io_service(), url, http_headers(), true, idle_timeout_s,
                                       std::move(on_connect), std::move(on_data), where);
  if (!connection) return false;
  // Closed with the source; the I/O thread's alone.
  open_connections_.erase(std::remove_if(open_connections_.begin(), open_connections_.end(),
                                         [](const connection_ptr& c) { return c->is_closed(); }),
                          open_connections_.end());
  // Kept before it is started, so that end_open_requests can reach it from the first moment.
  open_connections_.push_back(connection);
  return connection->start(where.host, where.port, boost::asio::ip::address()) == 0;
}

// Connections that finished by themselves are dropped from the list only when another request
// starts, so close can meet one that is closed already.
void source_pt_resource::end_open_requests() {
  for (const connection_ptr& connection : open_connections_) connection->close(true, false);
  open_connections_.clear();
}

// Both handlers carry the request, which therefore lives as long as the connection can still call
// them.
bool source_pt_resource::get_pelto_video_segs_info(open_request& request) {
  const std::string id = evid();
  if (id.empty() || !request) return false;
  return start_open_request(item_segs_url_ + id,
                            reply_handler(*this, &source_pt_resource::get_pelto_video_segs_info_on_connect, request),
                            reply_handler(*this, &source_pt_resource::get_pelto_video_segs_info_on_data, request));
}

bool source_pt_resource::get_pelto_video_info(open_request& request) {
  const std::string id = evid();
  if (id.empty() || !request) return false;
  return start_open_request(item_info_url_ + id,
                            reply_handler(*this, &source_pt_resource::get_pelto_video_info_on_connect, request),
                            reply_handler(*this, &source_pt_resource::get_pelto_video_info_on_data, request));
}

// A successful connect needs no action, because the outcome of the list is decided by the data
// handler.
void source_pt_resource::get_pelto_video_segs_info_on_connect(const error_code& error, connection_ptr,
                                                              open_request request) {
  if (!error) return;
  ENGINE_LOG(log_info, "source_pt_resource::get_pelto_video_segs_info_on_connect res %s ec %s\n", evid().c_str(),
             error.message().c_str());
  request->set_result(err_failed);
  state_ = source_open_failed;
}

// Decides whether the source opens. A transport error, an empty body or an unusable list each set
// the request's result and the failed state.
void source_pt_resource::get_pelto_video_segs_info_on_data(const error_code& error, connection_ptr connection,
                                                           open_request request) {
  http_response_parser* reply = response_of(connection);
  if (error || !reply) {
    ENGINE_LOG(log_info, "source_pt_resource::get_pelto_video_segs_info_on_data res %s ec %s\n", evid().c_str(),
               error.message().c_str());
    request->set_result(err_failed);
    state_ = source_open_failed;
    return;
  }
  // The list is read whole: a chunked reply cut at its first chunk is no list.
  if (reply_still_coming(connection, *reply)) return;
  log_reply(*reply);
  if (reply->body().empty()) {
    request->set_result(err_failed);
    state_ = source_open_failed;
    return;
  }
  std::shared_ptr<buffer> body = take_joined_body(*reply);
  if (parse_video_segs_info(body, video_info_) < 0) {
    request->set_result(err_failed);
    state_ = source_open_failed;
    return;
  }
  // The reply is held only after it has parsed, so a later type switch never rereads one that was
  // refused. state_ changes last: whoever sees source_open finds the segments, the held reply and
  // the result in place.
  assign_locked(item_segs_reply, body);
  request->set_result(0);
  state_ = source_open;
}

void source_pt_resource::get_pelto_video_info_on_connect(const error_code& error, connection_ptr,
                                                         open_request request) {
  if (!error) {
    request->set_result(0);
    return;
  }
  // The result is stored before the signal, so that the woken opener reads the failure.
  request->set_result(err_failed);
  request->signal();
  ENGINE_LOG(log_info, "source_pt_resource::get_pelto_video_info_on_connect res %s ec %s\n", request->url.c_str(),
             error.message().c_str());
}

// Ends the open's wait: each path signals, except while the reply is still coming. A usable reply
// leaves the request's result alone, and so does an empty body, since playing needs the segment
// list and not the item information.
void source_pt_resource::get_pelto_video_info_on_data(const error_code& error, connection_ptr connection,
                                                      open_request request) {
  http_response_parser* reply = response_of(connection);
  if (error || !reply) {
    request->set_result(err_failed);
    ENGINE_LOG(log_info, "source_pt_resource::get_pelto_video_info_on_data res %s ec %s\n", request->url.c_str(),
               error.message().c_str());
    request->signal();
    return;
  }
  if (reply_still_coming(connection, *reply)) return;
  log_reply(*reply);
  if (!reply->body().empty()) {
    std::shared_ptr<buffer> body = take_joined_body(*reply);
    if (parse_video_info(body, video_info_) < 0) {
      request->set_result(err_failed);
    } else {
      assign_locked(item_info_reply, body);
    }
  }
  request->signal();
}

// info changes only after the text has parsed, so an unusable reply leaves it as it was. The
// duration is also written by parse_video_segs_info, so the value of the later reply stands.
int source_pt_resource::parse_video_info(const std::shared_ptr<buffer>& reply, vlpt_video_info_ext& info) {
  if (!reply) return err_refused;
  const std::string text = buffer_text(reply);
  ENGINE_LOG(log_status, "ID_PT_VIDEO_INFO: %s\n", text.c_str());
  pt_item_info item;
  if (parse_pt_item_info(text, item) < 0) return pt_reply_unusable;
  const std::string id = evid();
  {
    guard g(lock);
    info.title = item.title;
    info.id = id;
    info.duration = item.duration;
  }
  ENGINE_LOG(log_status, "ID_PT_VIDEO_MSG: vdoid %s chid %s vl %s cf %s hf %s vid %s\n", item.owner_id.c_str(),
             item.channel_id.c_str(), item.total_time.c_str(), item.definition.c_str(), item.hd_last().c_str(),
             id.c_str());
  return 0;
}

// Rebuilds the segment records from a list reply, for a first open and for a type switch alike.
// The lock is held throughout, because readers such as record_addresses must not meet a half-built
// list.
int source_pt_resource::parse_video_segs_info(const std::shared_ptr<buffer>& reply, vlpt_video_info_ext& info) {
  if (!reply) return err_refused;
  guard g(lock);
  const std::string text = buffer_text(reply);
  ENGINE_LOG(log_status, "ID_PT_SEGS_INFO: %s\n", text.c_str());
  int wanted = 0;
  // The conversion doesn't throw and its return is not used, so a type that isn't a number doesn't
  // stop the parse.
  boost::conversion::try_lexical_convert(requested_stream_type_, wanted);
  pt_segment_list list;
  if (parse_pt_segment_list(text, wanted, list) < 0) return pt_reply_unusable;
  ENGINE_LOG(log_status, "ID_QUALITY: %d\n", list.quality);

  // Nothing is dropped until the new list has proved readable; an unusable reply has returned
  // above with the old records and caches intact.
  drop_cache(-1);
  info.segments.clear();
  const std::string dump_folder = qel::utils::path_join(qel::utils::get_app_data_dir(1, false), "zorvi");
  int64_t seconds_sum = 0;
  int64_t bytes_sum = 0;
  // Start and offset are running sums of the segments before. Segments of 10 s and 1000 bytes,
  // then 5 s and 500 bytes, get starts 0 and 10 and offsets 0 and 1000, for totals of 15 s and
  // 1500 bytes. The sums follow the order of the list, while s.no picks the record.
  for (const pt_segment& s : list.segments) {
    segment_info& r = info.segment(s.no);
    r.fid = s.xid;
    // The last byte is inclusive: a size of 1000 gives the range 0 to 999.
    request_range(s.no, 0, s.size - 1);
    // The name comes from the reply and becomes part of a path, so a segment whose name isn't a
    // plain file name gets no dump path; otherwise it could lead out of the dump folder.
    if (is_plain_file_name(s.xid)) set_cache_dump_path(s.no, qel::utils::path_join(dump_folder, s.xid));
    // hd carries the quality the list settled on, which can differ from the wanted one. This is
    // the address get_flashpath asks for the real one.
    r.url = segment_file_url_ + "id=" + s.key + "&sid=91001&hd=" + std::to_string(list.quality);
    r.start = static_cast<double>(seconds_sum);
    seconds_sum += s.seconds;
    r.duration = s.seconds;
    r.size = s.size;
    r.offset = bytes_sum;
    bytes_sum += s.size;
  }
  info.duration = static_cast<float>(seconds_sum);
  info.total_size = bytes_sum;
  if (reparsing()) {
    ENGINE_LOG(log_status, "ID_CONTINUANCE: %.1f seconds.\n", static_cast<double>(info.duration));
  } else {
    ENGINE_LOG(log_status, "ID_DURATION: %.1f seconds.\n", static_cast<double>(info.duration));
  }
  if (info.duration > 0 && info.total_size > 0) {
    // Average bytes per second: 3000000 bytes over 60 s give 50000. A rate below 1 or beyond an
    // int is replaced by the configured read size, as the cast couldn't hold it. Without a
    // duration or a size, byte_rate_ keeps its former value.
    const double rate = static_cast<double>(info.total_size) / info.duration;
    byte_rate_ = rate >= 1 && rate <= INT_MAX ? static_cast<int>(rate) : config::instance()->net_read_size;
  }
  const int count = static_cast<int>(info.segments.size());
  // Set after the records exist, since get_flashpath takes this count as the bound for segment
  // numbers.
  segment_count_ = count;
  tell_segment_count(count);
  info.size_known = 1;
  preload_bits.assign(static_cast<size_t>(count) + 1, false);
  return 0;
}

// One lock covers both prints, so neither reply is replaced halfway. Either pointer can still be
// null if its reply was not accepted.
int source_pt_resource::print_info(std::ostream& out) {
  guard g(lock);
  out << "ID_PT_SEGS_INFO: " << "\n";
  print_buffer(out, item_segs_reply);
  out << "ID_PT_VIDEO_INFO: " << "\n";
  print_buffer(out, item_info_reply);
  return 0;
}

}  // namespace zorvi
