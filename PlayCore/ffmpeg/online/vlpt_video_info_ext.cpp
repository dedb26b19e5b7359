#include "PlayCore/ffmpeg/online/vlpt_video_info_ext.h"

namespace zorvi {

segment_info& vlpt_video_info_ext::segment(int n) {
  const size_t wanted = static_cast<size_t>(n) + 1;
  while (segments.size() < wanted) {
    segments.emplace_back();
    segments.back().nth = static_cast<int>(segments.size()) - 1;
  }
  segments[n].nth = n;
  return segments[n];
}

}  // namespace zorvi
