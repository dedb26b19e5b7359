#pragma once
// Constant texts shared by the online sources and the HTTP layer: the URI
// schemes that mark a location as an online source, the fixed parts of the
// web-service addresses, and the status lines of the engine's HTTP server
// side. Hosts are configuration values (qel::utils::service_setting; the
// placeholders lie under the reserved ".example" domain). Built during static
// initialisation and only read afterwards, from any thread.
#include <string>
#include <string_view>

namespace zorvi {

extern const std::string vl_seg_scheme;         // "vlseg://"
extern const std::string pt_seg_scheme;         // "ptseg://"
extern const std::string zq_ad_scheme;          // "duze://"
extern const std::string vl_video_page_prefix;  // "http://<host>/v_show/id_"
extern const std::string vl_video_page_suffix;  // ".html"
extern const std::string http_scheme_prefix;    // "http://"
extern const std::string pt_item_info_url;      // item-information request, the item code follows
extern const std::string pt_item_segs_url;      // segment-list request, the item id follows
extern const std::string pt_segment_file_url;   // segment-file request, the query keys follow

// The status line of a code, with its CR LF; the line of 500 for a code
// that has none.
std::string_view http_status_line(int code);

}  // namespace zorvi
