/*
 * Reads a location in two separate passes, first the video id and then the options after the first
 * "?", so a location without a query still gives its id.
 */
#include "PlayCore/ffmpeg/online/vl_location.h"

#include "PlayCore/ffmpeg/net/service_constants.h"

namespace zorvi {

vl_location parse_vl_location(const std::string& location) {
  vl_location out;
  const size_t page_id = location.find("id_");
  if (page_id != std::string::npos) {
    const size_t start = page_id + 3;
    const size_t end = location.find(vl_video_page_suffix);
    // The test on end keeps end - start from wrapping around when the suffix stands before the id.
    out.video_id = end != std::string::npos && end >= start ? location.substr(start, end - start)
                                                            : location.substr(start);
  } else if (location.size() > vl_seg_scheme.size()) {
    const size_t start = vl_seg_scheme.size();
    const size_t end = location.find('?', start);
    out.video_id = location.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }

  const size_t query = location.find('?');
  if (query == std::string::npos) return out;
  size_t item = query + 1;
  // An end at the text's size moves item one past it and stops the loop: "?a=1&b" gives a = "1",
  // then b with an empty value.
  while (item <= location.size()) {
    size_t end = location.find('&', item);
    if (end == std::string::npos) end = location.size();
    const std::string text = location.substr(item, end - item);
    if (!text.empty()) {
      const size_t eq = text.find('=');
      if (eq == std::string::npos) {
        out.options[text] = std::string();
      } else {
        out.options[text.substr(0, eq)] = text.substr(eq + 1);
      }
    }
    item = end + 1;
  }
  return out;
}

}  // namespace zorvi
