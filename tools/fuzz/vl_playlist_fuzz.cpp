// Play-list replies of the main video service come from the network: any
// text must read to a result without a fault, a play list that reads keeps
// its bounds and builds only clean addresses, and any location splits.
#include "PlayCore/ffmpeg/online/vl_location.h"
#include "PlayCore/ffmpeg/online/vl_playlist_readers.h"
#include "PlayCore/ffmpeg/online/vl_request_texts.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(const zorvi::vl_playlist& got) {
  if (got.info.segments.size() > zorvi::vl_max_segments) std::abort();
  if (got.result != 0 || got.ends_play()) {
    if (!got.info.segments.empty()) std::abort();
    return;
  }
  int64_t offset = 0;
  for (const zorvi::segment_info& s : got.info.segments) {
    if (s.size <= 0 || s.duration <= 0 || s.offset != offset || !zorvi::is_usable_reply_url(s.url)) std::abort();
    offset += s.size;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  zorvi::vl_playlist_input in;
  in.evid = "XMTIz";
  in.requested_type = "mp4";
  in.lang = "en";
  check(zorvi::read_current_playlist(text, in));
  check(zorvi::read_older_playlist(text, in));
  std::string id, dvd;
  zorvi::select_video_id(text, id, "en", dvd);
  zorvi::parse_vl_location(text);
  return 0;
}
