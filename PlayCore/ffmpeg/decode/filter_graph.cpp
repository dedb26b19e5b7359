/*
 * Joins a source and a sink, directly or through a parsed filter description, and then configures
 * the whole graph; both ways share one cleanup.
 */
#include "PlayCore/ffmpeg/decode/filter_graph.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/mem.h>
}

namespace zorvi {

int link_filter_graph(AVFilterGraph* graph, const std::string& filters, AVFilterContext* source,
                      AVFilterContext* sink) {
  int ret;
  AVFilterInOut* outputs = nullptr;
  AVFilterInOut* inputs = nullptr;
  if (!filters.empty()) {
    outputs = avfilter_inout_alloc();
    inputs = avfilter_inout_alloc();
    if (!outputs || !inputs) {
      ret = AVERROR(ENOMEM);
      goto end;
    }
    // The names are seen from the filter description: its open input "in" is fed by the source's
    // output, and its open output "out" feeds the sink.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source;
    outputs->pad_idx = 0;
    outputs->next = nullptr;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    inputs->pad_idx = 0;
    inputs->next = nullptr;
    ret = avfilter_graph_parse_ptr(graph, filters.c_str(), &inputs, &outputs, nullptr);
    if (ret < 0) goto end;
  } else {
    ret = avfilter_link(source, 0, sink, 0);
    if (ret < 0) goto end;
  }
  ret = avfilter_graph_config(graph, nullptr);
end:
  // Both lists may still be null here, which avfilter_inout_free accepts.
  avfilter_inout_free(&outputs);
  avfilter_inout_free(&inputs);
  return ret;
}

}  // namespace zorvi
