/*
 * Chooses the source class by the first prefix that matches the location, case-sensitively, with
 * source_file as the fallback, then gives the new object its url and the shared I/O pool.
 */
#include "PlayCore/ffmpeg/play/source_factory.h"

#include "PlayCore/ffmpeg/zorvi_gctx.h"
#include "PlayCore/ffmpeg/net/service_constants.h"
#include "PlayCore/ffmpeg/online/source_pt_resource.h"
#include "PlayCore/ffmpeg/online/source_vl_resource.h"
#include "PlayCore/ffmpeg/online/source_zq_ad_resource.h"
#include "PlayCore/ffmpeg/source/source_file.h"

namespace zorvi {

namespace {

// compare() cuts the length to what the text holds, so a text shorter than the prefix is simply
// unequal: "ab" against "abc" gives false.
bool starts_with(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

bool is_vl_location(const std::string& url) {
  return starts_with(url, vl_seg_scheme) || starts_with(url, vl_video_page_prefix);
}

std::shared_ptr<source> create_source(const std::string& url, std::shared_ptr<source>& out) {
  zorvi_gctx* gctx = qel::common::Singleton<zorvi_gctx>::instance();
  if (url.empty()) return std::shared_ptr<source>();
  std::shared_ptr<source> src;
  if (is_vl_location(url)) {
    src.reset(new source_vl_resource);
  } else if (starts_with(url, pt_seg_scheme)) {
    src.reset(new source_pt_resource);
  } else if (starts_with(url, zq_ad_scheme)) {
    src.reset(new source_zq_ad_resource);
  } else {
    src.reset(new source_file);
  }
  // Both pointers own the same object, and out already holds it when the url is set.
  out = src;
  src->set_url(url);
  src->set_io_pool(gctx->get_io_pool());
  return src;
}

}  // namespace zorvi
