// The main online source: its location, the play-list request of either
// interface, the reply, and what a read play list changes in the source.
// The download routes are in source_vl_download.cpp.
#include "PlayCore/ffmpeg/online/source_vl_resource.h"

#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/net/url_parts.h"
#include "PlayCore/ffmpeg/core/stat_vars.h"
#include "PlayCore/ffmpeg/net/http_connection.h"
#include "PlayCore/ffmpeg/net/http_parser.h"
#include "PlayCore/ffmpeg/net/http_writer.h"
#include "PlayCore/ffmpeg/online/local_mac_text.h"
#include "PlayCore/ffmpeg/online/segment_get.h"
#include "PlayCore/ffmpeg/online/vl_location.h"
#include "PlayCore/ffmpeg/online/vl_request_texts.h"
#include "PlayCore/ffmpeg/online/vl_service_errors.h"
#include "PlayCore/ffmpeg/online/vl_stream_types.h"
#include "PlayCore/ffmpeg/online/dump_names.h"
#include "PlayCore/ffmpeg/core/engine_log.h"

#include "commons/paths.h"

#include <boost/asio/post.hpp>

#include <cinttypes>
#include <cstdlib>
#include <memory>

namespace zorvi {

using guard = std::lock_guard<std::recursive_mutex>;

source_vl_resource::source_vl_resource() { kind_ = vl_kind; }

source_vl_resource::~source_vl_resource() = default;

void source_vl_resource::set_stream_type(const std::string& type) {
  guard g(lock);
  source_zq_resource_base::set_stream_type(type);
}

// Returns a copy made under the lock, so the caller's text stays whole while a switch rewrites the
// member.
std::string source_vl_resource::requested_type() {
  guard g(lock);
  return requested_stream_type_;
}

// Turns the ranking into three answers: 1 is true, 0 is false, anything else is indeterminate. A
// plain "if" on the indeterminate value skips its branch, so callers must not take that for "ranks
// lower".
boost::logic::tribool source_vl_resource::compare_stream_type(const std::string& a, const std::string& b) {
  switch (vl_compare_stream_type(a, b)) {
    case 1: return true;
    case 0: return false;
    default: return boost::logic::indeterminate;
  }
}

// Options apply in the order they stand in the location, so a repeated key ends with its last
// value, and an unknown key is passed over. Apart from the id and the password, what the location
// does not name keeps its present value.
void source_vl_resource::apply_location(const std::string& location, bool keep_stream_type) {
  const vl_location parsed = parse_vl_location(location);
  {
    guard g(lock);
    evid_ = parsed.video_id;
    // A location without "pwd" must not send the password of the video before it.
    password_.clear();
  }
  config& cfg = *config::instance();
  for (const auto& option : parsed.options) {
    const std::string& key = option.first;
    const std::string& value = option.second;
    if (key == "st") {
      // On a switch the wanted type has been chosen already; the location's "st" could put another
      // one back.
      if (!keep_stream_type) set_stream_type(value);
    } else if (key == "sc") {
      stream_coding_ = value;
    } else if (key == "pwd") {
      password_ = value;
    } else if (key == "vltk") {
      ticket_ = value;
    } else if (key == "fid") {
      fid_ = value;
    } else if (key == "ss") {
      // strtod gives 0.0 for text that is no number, so such an option asks for a start at zero.
      const double seconds = std::strtod(value.c_str(), nullptr);
      with_host([&](source_host& host) { host.start_at(seconds); });
    } else if (key == "token") {
      token_ = value;
    } else if (key == "lang") {
      lang_ = value;
    } else if (key == "getp") {
      // atoi also gives 0 for text that is no number, so "getp=abc" selects the older interface
      // just as "getp=0" does.
      new_play_service_ = std::atoi(value.c_str());
    } else if (key == "render_mode") {
      set_play_option(cfg.render_mode, std::atoi(value.c_str()));
    } else if (key == "use_cache_proxy") {
      set_location_rapid_mode(std::atoi(value.c_str()) != 0);
    } else if (key == "client") {
      set_play_option(cfg.client_pt, value == "pt" ? 1 : 0);
    }
  }
}

// Opens in one of two ways. A switch of stream type with a reply in hand reads that reply again on
// this thread and sends nothing; otherwise the location is applied and a play-list request sent,
// whose handlers set the final state and signal the request.
int source_vl_resource::open_i(std::shared_ptr<source_async_open_ctx>& request) {
  if (!request || request->url.empty() || state_ == source_open) return err_refused;
  // A stream-type switch reads the held reply again for the new type.
  const bool switching = take_reparse();
  if (switching && held_playlist()) return on_opened(request, false);
  // A switch without a held reply comes here too, and the flag then keeps its chosen type.
  apply_location(request->url, switching);
  if (getplaylist(request) < 0) return err_failed;
  state_ = source_opening;
  request->wait();
  return request->result();
}

// Builds the query from what apply_location and the reply handler left in the members, and queues
// the GET. It runs a second time when the older interface names another language version; the
// query then carries the new lang_vid_.
int source_vl_resource::getplaylist(std::shared_ptr<source_async_open_ctx>& request) {
  if (!request) return err_refused;
  const std::string evid = this->evid();
  if (evid.empty()) {
    request->set_result(err_refused);
    return err_refused;
  }
  stat_vars::instance()->playlist_request_time = boost::posix_time::microsec_clock::universal_time();
  // The steady clock serves the elapsed time logged by apply_playlist, which a change of the
  // system time must not bend. A second request starts both times anew.
  playlist_requested_ = std::chrono::steady_clock::now();

  vl_playlist_query query;
  query.evid = evid;
  query.lang_vid = lang_vid_;
  query.fid = fid_;
  query.password = password_;
  query.stream_coding = stream_coding_;
  query.ticket = ticket_;
  query.client_pt = config::instance()->client_pt != 0;
  query.ran = next_playlist_ran();
  query.machine_id = local_mac_text();
  // parse_playlist tests the same member to pick its reader, so it must not change between the
  // request and its reply.
  const std::string url = new_play_service_ ? vl_current_playlist_url(query) : vl_older_playlist_url(query);
  ENGINE_LOG(log_debug, "playlist access url:%s\n", url.c_str());

  host_port where;
  auto connection = new_get_connection(io_service(), url, http_headers(), true, idle_timeout_s,
                                       reply_handler(*this, &source_vl_resource::vl_getplaylist_on_connect, request),
                                       reply_handler(*this, &source_vl_resource::vl_getplaylist_on_data, request),
                                       where);
  if (!connection) {
    request->set_result(err_failed);
    return err_failed;
  }
  // The older connection goes before the new one takes its place. vl_getplaylist_on_data compares
  // against this member and so drops whatever still arrives for the old one.
  if (playlist_connection_) playlist_connection_->close(true, false);
  playlist_connection_ = connection;
  if (connection->start(where.host, where.port, boost::asio::ip::address()) < 0) {
    playlist_connection_.reset();
    request->set_result(err_failed);
    return err_failed;
  }
  return 0;
}

// State and result are written before the signal, because the waiting thread reads them as soon as
// it wakes.
void source_vl_resource::playlist_failed(std::shared_ptr<source_async_open_ctx>& request) {
  if (playlist_connection_) playlist_connection_->close(true, false);
  playlist_connection_.reset();
  state_ = source_open_failed;
  request->set_result(err_failed);
  request->signal();
}

void source_vl_resource::vl_getplaylist_on_connect(const boost::system::error_code& error,
                                                   std::shared_ptr<http_connection>,
                                                   std::shared_ptr<source_async_open_ctx> request) {
  // A connection alone does not complete the open: the result is preset to 0 but nobody is
  // signalled until the reply has been read.
  if (!error) {
    request->set_result(0);
    return;
  }
  ENGINE_LOG(log_debug, "source_vl_resource::vl_getplaylist_on_connect res %s ec %s\n", request->url.c_str(),
           error.message().c_str());
  playlist_failed(request);
}

void source_vl_resource::vl_getplaylist_on_data(const boost::system::error_code& error,
                                                std::shared_ptr<http_connection> connection,
                                                std::shared_ptr<source_async_open_ctx> request) {
  if (connection != playlist_connection_) return;
  if (error) {
    ENGINE_LOG(log_debug, "source_vl_resource::vl_getplaylist_on_data ec %s w.r.t. %s\n", error.message().c_str(),
             request->url.c_str());
    playlist_failed(request);
    return;
  }
  http_parser& parser = *connection->parser();
  if (!parser.is_finished()) {
    // A chunked reply comes chunk by chunk; parse only the whole of it.
    connection->read();
    return;
  }
  auto reply = std::make_shared<buffer>();
  // The body may lie in many pieces, while the readers need one continuous text. The copy also
  // outlives the connection's parser.
  for (const std::shared_ptr<buffer>& piece : parser.body()) {
    const auto bytes = piece->data();
    reply->sputn(static_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  parser.body().clear();
  connection->close(true, false);
  playlist_connection_.reset();
  // An empty body fails the request here, before either reader sees it.
  if (reply->size() == 0) {
    ENGINE_LOG(log_debug,
             "source_vl_resource::vl_getplaylist_on_data empty repsonse from the backend server w.r.t %s\n",
             request->url.c_str());
    playlist_failed(request);
    return;
  }

  if (!new_play_service_) {
    const auto bytes = reply->data();
    const std::string text(static_cast<const char*>(bytes.data()), bytes.size());
    std::string other_version;
    // Only the older interface takes this detour: 1 means that another video id holds the wanted
    // language and must be asked for first.
    if (select_video_id(text, other_version, lang_, dvd_text_) == 1) {
      ENGINE_LOG(log_debug, "need_second_getplaylist for lang %s: vid %s\n", lang_.c_str(), other_version.c_str());
      // The second request puts this id into its query. The waiter is not signalled on this path
      // unless that request cannot be sent.
      lang_vid_ = other_version;
      // The second reply completes the request.
      if (getplaylist(request) < 0) playlist_failed(request);
      return;
    }
  }

  // Zero also covers a refusal by the service, for which parse_playlist has ended the play itself;
  // only a negative result gets its error word here.
  const int r = parse_playlist(reply);
  if (r < 0) {
    ENGINE_LOG(log_debug, "source_vl_resource::vl_getplaylist_on_data failed to parse video info for %s ret %d\n",
             request->url.c_str(), r);
    request->set_result(err_failed);
    state_ = source_open_failed;
    ENGINE_LOG(log_info, "playlist parse fail with ret=%d", r);
    end_play(vl_parse_failure_word(r), "playlist parse fail", 0);
  } else {
    request->set_result(0);
    state_ = source_open;
    auto self = shared_from_this();
    // The lambda owns a reference, so the source lives until the step has run. Posted from the I/O
    // thread, it starts only after this handler has returned.
    boost::asio::post(io_service(), [self] { self->timer(0); });
  }
  request->signal();
}

// With async set, the call posts itself to the I/O thread and waits for the result, so it must not
// be made that way from the I/O thread, where the wait would hold up the posted call. The direct
// form reads the held reply, but only from the closed state.
int source_vl_resource::on_opened(std::shared_ptr<source_async_open_ctx>& request, bool async) {
  if (!request) return err_refused;
  if (async) {
    auto self = std::static_pointer_cast<source_vl_resource>(shared_from_this());
    request->set_wait(true);
    boost::asio::post(io_service(), [self, request]() mutable { self->on_opened(request, false); });
    request->wait();
    return request->result();
  }
  switch (state_) {
    case source_closed: {
      // The flag spans just this parse, so that a reread for a new stream type can be told from a
      // first open.
      reparsing_ = true;
      const int r = parse_playlist(playlist_reply_);
      reparsing_ = false;
      if (r < 0) {
        state_ = source_open_failed;
        request->set_result(r);
      } else {
        state_ = source_open;
        auto self = shared_from_this();
        boost::asio::post(io_service(), [self] { self->timer(0); });
        request->set_result(0);
      }
      break;
    }
    case source_opening:
      break;
    case source_open_failed:
      request->set_result(err_bad_argument);
      break;
    default:
      request->set_result(err_not_open);
      break;
  }
  request->signal();
  return request->result();
}

// Holds the lock from the reply to the applied records, so no other thread that takes it sees half
// a play list. apply_playlist locks once more, which the recursive mutex allows.
int source_vl_resource::parse_playlist(const std::shared_ptr<buffer>& reply) {
  guard g(lock);
  stat_vars::instance()->playlist_reply_time = boost::posix_time::microsec_clock::universal_time();
  if (!reply) return vl_list_unreadable;
  // Kept before it is read, so print_info can show even a reply that the reader rejects. A null
  // reply has returned above and leaves the held one in place.
  assign_locked(playlist_reply_, reply);
  const auto bytes = reply->data();
  const std::string text(static_cast<const char*>(bytes.data()), bytes.size());

  vl_playlist_input in;
  in.evid = evid_;
  in.requested_type = requested_stream_type_;
  in.lang = lang_;
  in.langcode = langcode_;
  in.dvd_text = dvd_text_;
  in.client_pt = config::instance()->client_pt != 0;
  vl_playlist playlist = new_play_service_ ? read_current_playlist(text, in) : read_older_playlist(text, in);
  for (const std::string& line : playlist.status_lines) ENGINE_LOG(log_status, "%s", line.c_str());
  // The play ends with the service's own word. Returning 0 keeps the caller from ending it again
  // with a parse-failure word.
  if (playlist.ends_play()) {
    end_play(playlist.error_word, playlist.exit_text.c_str(), playlist.exit_value);
    return 0;
  }
  // A failed read leaves the records, caches and segment count as they were.
  if (playlist.result < 0) return playlist.result;
  apply_playlist(playlist);
  return 0;
}

void source_vl_resource::apply_playlist(vl_playlist& playlist) {
  guard g(lock);
  // The cached bytes belong to the old stream's segments. They must go before the loop below asks
  // for the new ranges.
  drop_cache(-1);
  source_zq_resource_base::set_stream_type(playlist.requested_type);
  stream_type_in_play_ = playlist.info.stream_type;
  langcode_ = playlist.langcode;
  if (playlist.info.id.empty()) playlist.info.id = evid_;
  // playlist.info is moved from here on; the lines below read video_info_ and use only the other
  // fields of playlist.
  video_info_ = std::move(playlist.info);

  const std::string dump_folder = qel::utils::path_join(qel::utils::get_app_data_dir(1, false), "zorvi");
  const int count = static_cast<int>(video_info_.segments.size());
  for (int n = 0; n < count; ++n) {
    const segment_info& s = video_info_.segments[n];
    // Both ends are inclusive: a segment of 1000 bytes is asked for as 0 to 999.
    request_range(n, 0, s.size - 1);
    // A file id from the reply names a file only inside the dump folder.
    if (is_plain_file_name(s.fid)) set_cache_dump_path(n, qel::utils::path_join(dump_folder, s.fid));
    ENGINE_LOG(log_debug, "segment #%d du %" PRId64 " start %.1f size %" PRId64 " fid %s url %s\n", n, s.duration,
             s.start, s.size, s.fid.c_str(), s.url.c_str());
  }
  const double duration = video_info_.duration;
  // Bytes per second: 90000000 bytes over 600 seconds give 150000. Without a duration the rate
  // stays 0, which avoids the division.
  const int64_t rate = duration > 0.0 ? static_cast<int64_t>(static_cast<double>(video_info_.total_size) / duration) : 0;
  // A rate of 0, or one too large for an int, falls back to the configured read size, so the cast
  // cannot overflow.
  byte_rate_ = rate > 0 && rate <= INT32_MAX ? static_cast<int>(rate) : config::instance()->net_read_size;
  segment_count_ = count;
  // inform_writer_seeking checks its index against this size, so the bits must follow the new
  // segment count.
  preload_bits.assign(static_cast<size_t>(count), false);
  tell_segment_count(count);

  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                          playlist_requested_);
  ENGINE_LOG(log_status, "ID_VINFO: evid %s lang %s ct %s ev %s tk %s sid %s q %s segs %d du %.1fs\n", evid_.c_str(),
           langcode_.c_str(), video_info_.ctype.c_str(), video_info_.ev.c_str(), video_info_.token.c_str(),
           video_info_.sid.c_str(), playlist.quality.c_str(), count, duration);
  ENGINE_LOG(log_status, "ID_PLIST_CTIME: evid %s t %d ms\n", evid_.c_str(), static_cast<int>(took.count()));
  ENGINE_LOG(log_status, "ID_PLAYLIST: %s\n", playlist.reply_json.c_str());
  ENGINE_LOG(log_status, "ID_TOKEN: %s\n", token_.c_str());
  if (!lang_.empty()) ENGINE_LOG(log_status, "ID_LANG: %s\n", lang_.c_str());
  ENGINE_LOG(log_status, "ID_QUALITY: %s\n", playlist.quality.c_str());
  if (reparsing()) {
    ENGINE_LOG(log_status, "ID_CONTINUANCE: %.1f seconds.\n", duration);
  } else {
    ENGINE_LOG(log_status, "ID_DURATION: %.1f seconds.\n", duration);
  }
}

int source_vl_resource::print_info(std::ostream& out) {
  guard g(lock);
  out << "ID_PLAYLIST: " << "\n";
  return print_buffer(out, playlist_reply_);
}

bool source_vl_resource::held_playlist() {
  guard g(lock);
  return playlist_reply_ != nullptr;
}

void source_vl_resource::end_open_requests() {
  // The play-list request is not one of the segments' connections.
  if (playlist_connection_) playlist_connection_->close(true, false);
  // With the member cleared, a late reply no longer matches in vl_getplaylist_on_data and cannot
  // open the source again after a close.
  playlist_connection_.reset();
}

}  // namespace zorvi
