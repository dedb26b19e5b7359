#pragma once
// Linking an FFmpeg filter graph between its source and its sink.
#include <string>

struct AVFilterGraph;
struct AVFilterContext;

namespace zorvi {

// Links source to sink through the filters described (straight when empty)
// and configures the graph; 0 or a negative FFmpeg error.
int link_filter_graph(AVFilterGraph* graph, const std::string& filters, AVFilterContext* source,
                      AVFilterContext* sink);

}  // namespace zorvi
