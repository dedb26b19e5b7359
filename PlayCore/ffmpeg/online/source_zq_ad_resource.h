#pragma once
// One advertisement clip from the web as an online source: "duze://"
// followed by the clip's "http://" address. The clip is a single segment
// whose length only the download tells, so the source opens at once without
// a play list. A download first asks the clip address for the real address
// (a redirect, or JSON naming a "server"), then fetches byte ranges there.
// Reading, seeking, the cache and the scheduler are the base's.
#include "PlayCore/ffmpeg/online/source_zq_resource_base.h"

#include <memory>
#include <string>

namespace zorvi {

class http_connection;

class source_zq_ad_resource : public source_zq_resource_base {
 public:
  static constexpr int ad_kind = 6;
  // Bytes cached at the read position that make the clip ready to play.
  static constexpr int ready_bytes = 204800;
  // The play's error word when the clip's real address cannot be had.
  static constexpr int ad_address_error = static_cast<int>(0xFFFF1B5Cu);

  source_zq_ad_resource();
  ~source_zq_ad_resource() override;

  int is_data_ready(int bytes, int seconds) override;
  int open_i(std::shared_ptr<source_async_open_ctx>& request) override;
  int download_i(std::shared_ptr<source_async_read_ctx>& request) override;

  // The real-address request and the ranged GET: 0 once queued, -1 (also
  // into the request) when the source is not open or nothing can be sent.
  int vl_getflashpath(std::shared_ptr<source_async_read_ctx>& request);
  int cdn_download(std::shared_ptr<source_async_read_ctx>& request);

 protected:
  void vl_getflashpath_on_data(const boost::system::error_code& error, std::shared_ptr<http_connection> connection,
                               std::shared_ptr<source_async_read_ctx> request);
  void cdn_download_on_data(const boost::system::error_code& error, std::shared_ptr<http_connection> connection,
                            std::shared_ptr<source_async_read_ctx> request);
  std::string cdn_address(int n);
};

}  // namespace zorvi
