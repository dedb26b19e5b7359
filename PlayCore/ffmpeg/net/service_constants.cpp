/*
 * Holds the URL schemes, the page and query URLs built from configured hosts, and the fixed status
 * lines for replies. The URLs are put together once, during static initialisation, so later
 * changes to a setting do not reach them, and static initialisers in other source files must not
 * rely on them.
 */
#include "PlayCore/ffmpeg/net/service_constants.h"

#include "commons/service_config.h"

namespace zorvi {

using qel::utils::service_setting;

const std::string vl_seg_scheme = "vlseg://";
const std::string pt_seg_scheme = "ptseg://";
const std::string zq_ad_scheme = "duze://";
// The video id goes between this and the suffix: "X1" gives a path of "/v_show/id_X1.html".
const std::string vl_video_page_prefix =
    "http://" + service_setting("vl_video_page_host", "vl-pages.example") + "/v_show/id_";
const std::string vl_video_page_suffix = ".html";
const std::string http_scheme_prefix = "http://";
// The codes are appended directly, so itemCodes has to stay the last parameter.
const std::string pt_item_info_url = "http://" + service_setting("pt_item_info_host", "pt-api.example") +
                                     "/itemInfo?appKey=3fb3f06035c18b37&format=json&itemCodes=";
const std::string pt_item_segs_url =
    "http://" + service_setting("pt_item_segs_host", "pt-segs.example") + "/outplay/goto/getItemSegs.action?iid=";
const std::string pt_segment_file_url = "http://" + service_setting("pt_segment_file_host", "pt-files.example") + "/f?";

// The view points at a string literal and stays valid for the whole run. Each line includes its
// line break, which http_write_response relies on.
std::string_view http_status_line(int code) {
  switch (code) {
    case 200: return "HTTP/1.0 200 OK\r\n";
    case 201: return "HTTP/1.0 201 Created\r\n";
    case 202: return "HTTP/1.0 202 Accepted\r\n";
    case 204: return "HTTP/1.0 204 No Content\r\n";
    case 300: return "HTTP/1.0 300 Multiple Choices\r\n";
    case 301: return "HTTP/1.0 301 Moved Permanently\r\n";
    case 302: return "HTTP/1.0 302 Moved Temporarily\r\n";
    case 304: return "HTTP/1.0 304 Not Modified\r\n";
    case 400: return "HTTP/1.0 400 Bad Request\r\n";
    case 401: return "HTTP/1.0 401 Unauthorized\r\n";
    case 403: return "HTTP/1.0 403 Forbidden\r\n";
    case 404: return "HTTP/1.0 404 Not Found\r\n";
    case 501: return "HTTP/1.0 501 Not Implemented\r\n";
    case 502: return "HTTP/1.0 502 Bad Gateway\r\n";
    case 503: return "HTTP/1.0 503 Service Unavailable\r\n";
    default: return "HTTP/1.0 500 Internal Server Error\r\n";
  }
}

}  // namespace zorvi
