/*
 * Builds a file source for a non-empty location and prepares it, leaving the opening to the
 * caller.
 */
#include "PlayCore/ffmpeg/source/source_factory.h"

#include "PlayCore/ffmpeg/source/source_file.h"
#include "PlayCore/ffmpeg/core/zorvi_gctx.h"

namespace zorvi {

boost::shared_ptr<source> create_source(const std::string& url, boost::shared_ptr<source>& out) {
  zorvi_gctx* gctx = qel::common::Singleton<zorvi_gctx>::instance();
  if (url.empty()) return boost::shared_ptr<source>();
  boost::shared_ptr<source> src(new source_file);
  // out and the return value share ownership of one object.
  out = src;
  // source_file::open later replaces this url with the one in its request.
  src->set_url(url);
  src->set_io_pool(gctx->get_io_pool());
  return src;
}

}  // namespace zorvi
