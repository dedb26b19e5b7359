#pragma once
// The segmented online source of the sister video service ("ptseg://<id>"
// with an optional "?st=<type>"). Its open asks the service for the item's
// segment list and, alongside, for its item information; the segment list
// offers several qualities and the one nearest to the requested stream type
// is played. Each segment's address answers with the segment's real address
// (an XML "f" element, or a redirect to ask again); byte ranges then come
// from there, or through the local accelerator's proxy while it serves.
// Reading, seeking, the caches and the scheduler are the base's.
//
// Every request and handler runs on the engine's I/O thread; the segment
// records are laid out and the reply buffers replaced under `lock`.
#include "PlayCore/ffmpeg/net/http_connection.h"
#include "PlayCore/ffmpeg/online/source_zq_resource_base.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zorvi {

class buffer;
class http_connection;

class source_pt_resource : public source_zq_resource_base {
 public:
  static constexpr int pt_kind = 5;
  static constexpr int idle_timeout_s = 10;
  // Redirects of one segment address followed before the request fails.
  static constexpr int redirect_limit = 5;

  source_pt_resource();
  ~source_pt_resource() override;

  // zorvi::source: stores the service's quality code of a stream-type name.
  void set_stream_type(const std::string& name) override;
  // True when a ranks at least as high as b; indeterminate when either is empty.
  boost::logic::tribool compare_stream_type(const std::string& a, const std::string& b) override;

  // source_zq_resource_base
  int on_opened(std::shared_ptr<source_async_open_ctx>& request, bool async) override;
  int open_i(std::shared_ptr<source_async_open_ctx>& request) override;
  int download_i(std::shared_ptr<source_async_read_ctx>& request) override;
  int print_info(std::ostream& out) override;

  // The two open requests: false without an item id (or request).
  bool get_pelto_video_segs_info(std::shared_ptr<source_async_open_ctx>& request);
  bool get_pelto_video_info(std::shared_ptr<source_async_open_ctx>& request);
  // Apply a reply to the video information: 0, or -1 when it is unusable.
  int parse_video_info(const std::shared_ptr<buffer>& reply, vlpt_video_info_ext& info);
  int parse_video_segs_info(const std::shared_ptr<buffer>& reply, vlpt_video_info_ext& info);

  // The routes of one byte range; 0 once queued, -1 (also into the request)
  // when the source is not open or the request cannot be sent.
  int netacc_download(std::shared_ptr<source_async_read_ctx>& request);
  int get_flashpath(std::shared_ptr<source_async_read_ctx>& request);
  int download_range(std::shared_ptr<source_async_read_ctx>& request);

 protected:
  void get_pelto_video_segs_info_on_connect(const boost::system::error_code& error,
                                            std::shared_ptr<http_connection> connection,
                                            std::shared_ptr<source_async_open_ctx> request);
  void get_pelto_video_segs_info_on_data(const boost::system::error_code& error,
                                         std::shared_ptr<http_connection> connection,
                                         std::shared_ptr<source_async_open_ctx> request);
  void get_pelto_video_info_on_connect(const boost::system::error_code& error,
                                       std::shared_ptr<http_connection> connection,
                                       std::shared_ptr<source_async_open_ctx> request);
  void get_pelto_video_info_on_data(const boost::system::error_code& error, std::shared_ptr<http_connection> connection,
                                    std::shared_ptr<source_async_open_ctx> request);

  // The proxy did not answer: the request goes past it.
  void netacc_no_connection(const boost::system::error_code& error, std::shared_ptr<http_connection> connection,
                            std::shared_ptr<source_async_read_ctx> request);
  void netacc_download_on_data(const boost::system::error_code& error, std::shared_ptr<http_connection> connection,
                               std::shared_ptr<source_async_read_ctx> request);
  void get_flashpath_on_data(const boost::system::error_code& error, std::shared_ptr<http_connection> connection,
                             std::shared_ptr<source_async_read_ctx> request);
  void download_range_on_data(const boost::system::error_code& error, std::shared_ptr<http_connection> connection,
                              std::shared_ptr<source_async_read_ctx> request);

  // A GET of one of the open's requests on a new connection, started.
  bool start_open_request(const std::string& url, http_connection::callback_type on_connect,
                          http_connection::callback_type on_data);
  void end_open_requests() override;

  // The accelerator failed this request: it goes the direct way.
  void fall_back(std::shared_ptr<source_async_read_ctx>& request, const std::shared_ptr<http_connection>& connection);
  // A request that could not even be sent ends like a failed reply.
  void fail_request(std::shared_ptr<source_async_read_ctx>& request,
                    const std::shared_ptr<http_connection>& connection);
  bool held_segment_list();
  // Record n's fields, read and written under `lock`.
  bool record_addresses(int n, std::string* url, std::string* cdn_address);
  void set_record_url(int n, const std::string& url);

  // Where the requests go; the service's addresses (tests point them elsewhere).
  std::string item_segs_url_;
  std::string item_info_url_;
  std::string segment_file_url_;

  std::shared_ptr<buffer> item_info_reply;
  std::shared_ptr<buffer> item_segs_reply;
  std::map<int, int> redirects_;  // per segment, since download_i; I/O thread only
  std::vector<std::shared_ptr<http_connection>> open_connections_;  // I/O thread only
};

}  // namespace zorvi
