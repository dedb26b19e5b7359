// The engine's video window on a real X display: closing by message or by
// destruction, the keys, the child inside a host, the screen-saver hold.
#include "PlayCore/ffmpeg/play_context.h"
#include "PlayCore/ffmpeg/video_window.h"

#include "platform/screensaver/screen_saver.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "tests/platform/support/x_test_window.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

using namespace zorvi;

namespace {

// Runs the calling thread's messages until the quit message.
int pump() {
  // get_message gives 1 for an ordinary message and 0 for the quit message, whose wparam is the
  // exit code. Any other result ends the loop as -1, so a failed wait cannot pass for a quit with
  // code 0.
  platform::message m;
  int r;
  while ((r = platform::get_message(m)) == 1) platform::dispatch_message(m);
  return r == 0 ? static_cast<int>(m.wparam) : -1;
}

// Only ok tells whether the window answered; a field whose request failed keeps its default.
struct x_geometry {
  bool ok = false;
  uint64_t parent = 0;
  int width = 0, height = 0;
  bool mapped = false;
  std::string name;
};

x_geometry query(uint64_t window) {
  x_geometry g;
  // A connection of its own asks the X server directly, so the answers show the server's state and
  // not what the engine believes. For a window that is gone the replies are null and ok stays
  // false.
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const auto w = static_cast<xcb_window_t>(window);
  if (auto* geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr)) {
    g.ok = true;
    g.width = geo->width;
    g.height = geo->height;
    std::free(geo);
  }
  if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr)) {
    g.parent = tree->parent;
    std::free(tree);
  }
  if (auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr)) {
    // A window that is mapped inside an unmapped parent counts as mapped too, so a child's own
    // state shows whatever its host does.
    g.mapped = a->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(a);
  }
  if (auto* p = xcb_get_property_reply(
          c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr)) {
    // The property value has no terminating zero, so its length must be passed. The 256 in the
    // request counts 4-byte units, which allows names of up to 1024 bytes.
    g.name.assign(static_cast<const char*>(xcb_get_property_value(p)), xcb_get_property_value_length(p));
    std::free(p);
  }
  xcb_disconnect(c);
  return g;
}

TEST(VideoWindow, TopLevelClosedByMessageEndsTheLoopWithoutError) {
  for (int round = 0; round < 2; ++round) {  // the class is made again for the next play
    play_context ctx;
    ASSERT_EQ(create_video_window(ctx, 0), 0);
    const uint64_t w = ctx.video_window;
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(platform::screen_saver_suspended());
    const x_geometry g = query(w);
    EXPECT_TRUE(g.ok);
    EXPECT_FALSE(g.mapped);  // hidden until the first layout message
    EXPECT_EQ(g.name, "VLPlayVideoWnd");

    // Both messages wait in this thread's queue until pump() runs, so the layout is handled before
    // the close.
    ASSERT_TRUE(platform::post_message(w, WM_PLAY_VIDEO_LAYOUT, 0, 0));
    ASSERT_TRUE(platform::post_message(w, WM_PLAY_VIDEO_CLOSE, 0, 0));
    EXPECT_EQ(pump(), 0);
    EXPECT_EQ(ctx.error(), 0);
    EXPECT_EQ(ctx.window_closed, 1);
    EXPECT_EQ(ctx.video_window, 0u);
    EXPECT_FALSE(platform::is_window(w));
    EXPECT_FALSE(platform::screen_saver_suspended());
  }
}

// The loop still quits with code 0 here; only the context's error tells this ending from a close
// by WM_PLAY_VIDEO_CLOSE, which leaves it at 0.
TEST(VideoWindow, DestroyedWithoutTheCloseMessageEndsWith45535) {
  play_context ctx;
  ASSERT_EQ(create_video_window(ctx, 0), 0);
  // The window manager's close box: the default answer destroys the window.
  ASSERT_TRUE(platform::post_message(ctx.video_window, platform::wm::close, 0, 0));
  EXPECT_EQ(pump(), 0);
  EXPECT_EQ(ctx.error(), play_error_window_destroyed);
  EXPECT_EQ(ctx.video_window, 0u);
}

TEST(VideoWindow, KeysPauseAndSeekFromTheMasterClock) {
  play_context ctx;
  ASSERT_EQ(create_video_window(ctx, 0), 0);
  ctx.set_stream_index(slot_audio_render, stream_audio, 0);  // audio is the master clock
  // Left steps back 10 s from this position: 4 s less 10 s is -6 s. The target is raised to 0, but
  // the increment keeps the full step, -10000000 in microseconds.
  ctx.audio_clock_.set(4.0, ctx.audio_packets.serial());
  const uint64_t w = ctx.video_window;
  ASSERT_TRUE(platform::post_message(w, platform::wm::key_down, 0x25, 0));  // Left at 4 s
  ASSERT_TRUE(platform::post_message(w, platform::wm::key_down, 0x20, 0));  // Space
  ASSERT_TRUE(platform::post_message(w, platform::wm::key_down, 0x41, 0));  // 'A': nothing
  // The close comes last so that pump() returns after the keys were handled; the expectations hold
  // only from then on.
  ASSERT_TRUE(platform::post_message(w, WM_PLAY_VIDEO_CLOSE, 0, 0));
  pump();
  EXPECT_EQ(ctx.seek_req, 1);
  EXPECT_EQ(ctx.seek_target, 0);  // raised from -6 s to 0
  EXPECT_EQ(ctx.seek_increment, -10000000);
  EXPECT_EQ(ctx.seek_absolute, 2);
  EXPECT_EQ(ctx.paused, 1);
}

TEST(VideoWindow, ChildOfTheHostTakesItsSizeAndIsMadeOnce) {
  velor_test::x_test_window host(320, 240);
  ASSERT_TRUE(host.ok());
  play_context ctx;
  ctx.host_window = host.id();
  ASSERT_EQ(create_video_window(ctx, 1), 0);
  // The second call passes 0 where the first passed 1, so a call that overwrote the mode would
  // show in ad_mode.
  const uint64_t w = ctx.video_window;
  EXPECT_EQ(create_video_window(ctx, 0), 0);  // kept: the first window and ad mode
  EXPECT_EQ(ctx.video_window, w);
  EXPECT_EQ(ctx.ad_mode, 1);
  x_geometry g = query(w);
  EXPECT_EQ(g.parent, host.id());
  EXPECT_EQ(g.width, 320);
  EXPECT_EQ(g.height, 240);
  EXPECT_FALSE(g.mapped);
  ASSERT_TRUE(platform::post_message(w, WM_PLAY_VIDEO_LAYOUT, 0, 0));
  ASSERT_TRUE(platform::post_message(w, WM_PLAY_VIDEO_CLOSE, 0, 0));
  pump();
  EXPECT_EQ(ctx.error(), 0);
}

TEST(VideoWindow, HostDestroyedTakesTheChildWith45535) {
  velor_test::x_test_window host(200, 100);
  ASSERT_TRUE(host.ok());
  play_context ctx;
  ctx.host_window = host.id();
  ASSERT_EQ(create_video_window(ctx, 0), 0);
  // The X server destroys a window's children along with it. No message is posted here, so pump()
  // returns only if the engine notices the loss of its child window and quits the loop itself.
  host.destroy();
  EXPECT_EQ(pump(), 0);
  EXPECT_EQ(ctx.error(), play_error_window_destroyed);
}

}  // namespace
