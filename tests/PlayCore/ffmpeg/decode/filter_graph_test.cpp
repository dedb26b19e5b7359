/*
 * Checks that link_filter_graph joins a source to a sink, either straight or through the filters
 * of a description, and that a bad description fails. The size read at the sink shows which route
 * the pictures take. Each case builds a graph of its own, since linking changes it.
 */
#include "PlayCore/ffmpeg/decode/filter_graph.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
}

using namespace zorvi;

namespace {

struct graph_fixture {
  AVFilterGraph* graph = avfilter_graph_alloc();
  AVFilterContext* src = nullptr;
  AVFilterContext* sink = nullptr;
  graph_fixture() {
    avfilter_graph_create_filter(&src, avfilter_get_by_name("buffer"), "in",
                                 "video_size=64x48:pix_fmt=0:time_base=1/25:pixel_aspect=1/1",
                                 nullptr, graph);
    avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                 nullptr, graph);
  }
  // Freeing the graph also frees the filters in it, so src and sink must not be freed separately.
  ~graph_fixture() { avfilter_graph_free(&graph); }
};

}  // namespace

TEST(LinkFilterGraph, LinksStraightOrThroughTheDescription) {
  {
    graph_fixture g;
    ASSERT_TRUE(g.src && g.sink);
    EXPECT_EQ(link_filter_graph(g.graph, "", g.src, g.sink), 0);
    EXPECT_EQ(av_buffersink_get_w(g.sink), 64);
  }
  {
    graph_fixture g;
    EXPECT_EQ(link_filter_graph(g.graph, "scale=32:24,hflip", g.src, g.sink), 0);
    EXPECT_EQ(av_buffersink_get_w(g.sink), 32);
    EXPECT_EQ(av_buffersink_get_h(g.sink), 24);
  }
  {
    graph_fixture g;
    EXPECT_LT(link_filter_graph(g.graph, "no_such_filter", g.src, g.sink), 0);
  }
}
