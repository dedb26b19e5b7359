#pragma once
// Free helpers of the engine: the URL splitter of the network code, the
// display rectangle of a picture in an area, filter-graph linking, and
// lower-case percent coding.
#include <boost/system/error_code.hpp>

#include <cstdint>
#include <string>

struct AVFilterGraph;
struct AVFilterContext;

namespace zorvi {

class av_frame;

struct host_port {
  std::string scheme;
  std::string user_info;
  std::string host;
  uint16_t port = 80;
  std::string path;  // from the first '/' after the host, query included
};

// Splits "scheme://[user:password@]host[:port][/path]". On a malformed URL ec
// is boost::asio::error::invalid_argument, the parts found so far are kept
// and the unparsed rest becomes the path.
host_port parse_host_port(const std::string& url, boost::system::error_code& ec);

struct display_rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The largest rectangle of the picture's display aspect (sample aspect ratio
// times width / height), with even sizes, centred in the area.
void calculate_display_rect(display_rect& rect, int x_offset, int y_offset, int area_width,
                            int area_height, const av_frame& picture);

// Links source to sink through the filters described (straight when empty)
// and configures the graph; 0 or a negative FFmpeg error.
int link_filter_graph(AVFilterGraph* graph, const std::string& filters, AVFilterContext* source,
                      AVFilterContext* sink);

// "%xx" becomes the byte, '+' a blank; false for a '%' without two hexadecimal
// digits after it.
bool percent_decode(const std::string& in, std::string& out);
// Keeps letters, digits and "-_.~", a blank becomes '+', every other byte
// "%xx" in lower case.
void percent_encode(const std::string& in, std::string& out);

}  // namespace zorvi
