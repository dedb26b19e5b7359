#pragma once
// The segmented online source of the main video service ("vlseg://<id>?..."
// or a video page address). It reads the video id and the play options from
// the location, asks the service's play-list interface (the current one, or
// the older one with "getp=0") for the video's streams and segments, and
// then fetches each segment's byte ranges by one of three routes: the local
// download accelerator's proxy, the segment's cached delivery address, or
// the segment address itself, which answers with a delivery address.
// Reading, seeking, the caches and the scheduler are the base's.
//
// All handlers run on the engine's I/O thread; the play-list results are
// applied under the base's lock.
#include "PlayCore/ffmpeg/online/source_zq_resource_base.h"
#include "PlayCore/ffmpeg/net/url_parts.h"
#include "PlayCore/ffmpeg/net/http_writer.h"
#include "PlayCore/ffmpeg/online/vl_playlist_readers.h"

#include <chrono>
#include <functional>
#include <string>

namespace zorvi {

class http_connection;

class source_vl_resource : public source_zq_resource_base {
 public:
  static constexpr int vl_kind = 4;
  // Time-outs of the connections, in seconds.
  static constexpr int idle_timeout_s = 10;
  // A flash-path answer longer than this is not a delivery address.
  static constexpr size_t flashpath_reply_limit = 65536;

  source_vl_resource();
  ~source_vl_resource() override;

  // zorvi::source
  void set_stream_type(const std::string& type) override;
  // True when a ranks at least as high as b; indeterminate when either is empty.
  boost::logic::tribool compare_stream_type(const std::string& a, const std::string& b) override;

  // source_zq_resource_base
  int on_opened(std::shared_ptr<source_async_open_ctx>& request, bool async) override;
  int open_i(std::shared_ptr<source_async_open_ctx>& request) override;
  int download_i(std::shared_ptr<source_async_read_ctx>& request) override;
  int on_segment_data(const boost::system::error_code& error, std::shared_ptr<source_async_read_ctx>& request,
                      const std::shared_ptr<http_connection>& connection) override;
  int print_info(std::ostream& out) override;

  // Sends the play-list request: -1 (also into the request's result) for a
  // null request or an empty evid, else 0 once it is queued.
  int getplaylist(std::shared_ptr<source_async_open_ctx>& request);

  // Routes of one byte range (download_i chooses).
  int netacc_download(std::shared_ptr<source_async_read_ctx>& request);
  int cdn_download(std::shared_ptr<source_async_read_ctx>& request);
  int getflashpath(std::shared_ptr<source_async_read_ctx>& request);

  // The delivery address in a flash-path answer (a JSON array whose first
  // element has "server"): 0, err_refused without a reply, flashpath_not_json
  // when it is no such JSON, flashpath_no_server when the server is empty.
  static constexpr int flashpath_not_json = -2;
  static constexpr int flashpath_no_server = -3;
  static int parse_flashpath_server(const std::shared_ptr<buffer>& reply, std::string& out);

  // The requested stream type (locked; the base's reference is not).
  std::string requested_type();
  std::string requested_language() const { return lang_; }
  int new_play_service() const { return new_play_service_; }

 protected:
  // Play-list replies.
  void vl_getplaylist_on_connect(const boost::system::error_code& error, std::shared_ptr<http_connection> connection,
                                 std::shared_ptr<source_async_open_ctx> request);
  void vl_getplaylist_on_data(const boost::system::error_code& error, std::shared_ptr<http_connection> connection,
                              std::shared_ptr<source_async_open_ctx> request);
  // Segment replies.
  // The proxy did not answer: the request goes past it.
  void netacc_no_connection(const boost::system::error_code& error, std::shared_ptr<http_connection> connection,
                            std::shared_ptr<source_async_read_ctx> request);
  void netacc_download_on_data(const boost::system::error_code& error, std::shared_ptr<http_connection> connection,
                               std::shared_ptr<source_async_read_ctx> request);
  void vl_download_on_data(const boost::system::error_code& error, std::shared_ptr<http_connection> connection,
                           std::shared_ptr<source_async_read_ctx> request);
  void vl_getflashpath_on_data(const boost::system::error_code& error, std::shared_ptr<http_connection> connection,
                               std::shared_ptr<source_async_read_ctx> request);

  // Ends a play-list request under way (close).
  void end_open_requests() override;
  // Whether a play-list reply is held for a stream-type switch to read again.
  bool held_playlist();
  // The play-list request failed: state 3, the request's result -1, signalled.
  void playlist_failed(std::shared_ptr<source_async_open_ctx>& request);
  // Reads a play-list reply with the reader the interface selects and applies
  // it: the result of the reader (0 also when the service refused the video
  // and the play was told to end).
  int parse_playlist(const std::shared_ptr<buffer>& reply);
  // What a read play list changes in the source: records, caches, counts,
  // status lines; under `lock`.
  void apply_playlist(vl_playlist& playlist);
  // The location's video id and options; a stream-type switch keeps its type.
  void apply_location(const std::string& location, bool keep_stream_type);

  // The accelerator failed this request: count it and route the request again.
  void reroute(std::shared_ptr<source_async_read_ctx>& request, const std::shared_ptr<http_connection>& connection);
  std::string segment_address(int segment, std::string* cdn_address);

  std::string fid_;
  std::string token_;
  std::string lang_;
  std::string langcode_;
  std::string lang_vid_;
  std::shared_ptr<buffer> playlist_reply_;
  std::shared_ptr<http_connection> playlist_connection_;  // I/O thread only
  int new_play_service_ = 1;
  std::string dvd_text_;
  std::chrono::steady_clock::time_point playlist_requested_;
};

}  // namespace zorvi
