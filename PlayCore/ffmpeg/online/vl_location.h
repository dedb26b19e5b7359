#pragma once
// The locations of the main video service: a video page address
// ("...id_<id>.html") or "vlseg://<id>", either with a query of play options.
#include <map>
#include <string>

namespace zorvi {

struct vl_location {
  std::string video_id;
  // The query's items, split at their first "="; an item without one has an
  // empty value, and a later item of a key replaces an earlier one.
  std::map<std::string, std::string> options;
};

// The video id is the text after the first "id_" up to the first ".html" (or
// to the end); without "id_", the text after the scheme up to the first "?".
// The scheme itself is not compared.
vl_location parse_vl_location(const std::string& location);

}  // namespace zorvi
