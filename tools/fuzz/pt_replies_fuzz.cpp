// The property-tree readers of the sister service's and the clip servers'
// replies on arbitrary text: no crash, no stack exhaustion on deep nesting,
// and whatever is accepted keeps the promises the sources rely on.
#include "PlayCore/ffmpeg/online/pt_replies.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The first byte picks the wanted quality, as a location's "st" would.
  const int wanted = size ? static_cast<int8_t>(data[0]) : 3;

  zorvi::pt_segment_list list;
  if (zorvi::parse_pt_segment_list(text, wanted, list) == 0) {
    if (list.segments.empty() || list.quality == 0) std::abort();
    for (size_t i = 0; i < list.segments.size(); ++i) {
      const zorvi::pt_segment& s = list.segments[i];
      if (s.no != static_cast<int>(i) || s.key.empty() || s.size <= 0 || s.size > zorvi::pt_segment_size_limit ||
          s.seconds <= 0 || s.seconds > zorvi::pt_segment_seconds_limit) {
        std::abort();
      }
    }
  }
  zorvi::pt_item_info info;
  zorvi::parse_pt_item_info(text, info);
  info.hd_last();
  std::string out;
  if (zorvi::parse_pt_real_path(text, out) == 0 && out.empty()) std::abort();
  out.clear();
  if (zorvi::parse_clip_server(text, out) == 0 && out.empty()) std::abort();
  return 0;
}
