// The engine's video window on a real display, pumped by a play thread.
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/ffmpeg/output/video_window.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "tests/support/eventually.h"
#include "tests/support/x_client.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <X11/keysym.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace std::chrono_literals;

using velor_test::eventually;
using other_client = velor_test::x_client;

namespace {

// The bridge's play thread in small: make the window, pump until quit.
class play_thread {
 public:
  // Blocks until the new thread has tried both creates, so their two results are settled before a
  // test reads them. ad_mode is captured by value because the thread runs on after this parameter
  // is gone; ctx stays a reference and has to outlive the player.
  play_thread(zorvi::play_context& ctx, int ad_mode = 0) {
    std::promise<int> created;
    auto f = created.get_future();
    thread_ = std::thread([&, ad_mode] {
      int r = zorvi::create_video_window(ctx, ad_mode);
      // Asks for the opposite mode, so a mode that was overwritten would show in ctx.host.ad_mode.
      second_create_ = zorvi::create_video_window(ctx, !ad_mode);
      created.set_value(r);
      // Without a window there is nothing to pump: the thread ends here and loop_result_ keeps its
      // 99.
      if (r < 0) return;
      platform::message m;
      int g;
      while ((g = platform::get_message(m)) > 0) platform::dispatch_message(m);
      // 0 from get_message means quit, whose wparam is the exit code; a negative value is an error
      // and is recorded as -1.
      loop_result_ = g == 0 ? static_cast<int>(m.wparam) : -1;
    });
    create_result_ = f.get();
  }
  ~play_thread() { join(); }
  void join() {
    // Lets the destructor run after a test has already joined.
    if (thread_.joinable()) thread_.join();
  }
  int create_result() const { return create_result_; }
  int second_create() const { return second_create_; }
  // A plain int written by the play thread, so it is read only after join().
  int loop_result() const { return loop_result_; }

 private:
  std::thread thread_;
  int create_result_ = -1;
  int second_create_ = -1;
  int loop_result_ = 99;
};

}  // namespace

TEST(VideoWindowDesktop, TopLevelShowsTakesKeysAndEndsByTheCloseMessage) {
  zorvi::play_context ctx;
  play_thread player(ctx, 0);
  ASSERT_EQ(player.create_result(), 0);
  EXPECT_EQ(player.second_create(), 0);  // kept the first window and mode
  EXPECT_EQ(ctx.host.ad_mode, 0);
  const auto w = static_cast<xcb_window_t>(ctx.host.video_window.load());
  ASSERT_NE(w, 0u);
  EXPECT_GT(ctx.host.screen_width, 0);
  EXPECT_GT(ctx.host.screen_depth, 0);

  other_client x;
  EXPECT_TRUE(x.is_root(x.parent_of(w)));
  EXPECT_FALSE(x.mapped(w));  // hidden until the first layout
  ASSERT_TRUE(platform::post_message(w, zorvi::WM_PLAY_VIDEO_LAYOUT, 0, 0));
  EXPECT_TRUE(eventually([&] { return x.mapped(w); }));
  EXPECT_TRUE(eventually([&] { return (ctx.user.window_flags & 1) != 0; }));  // exposed: repaint

  x.send_key(w, XK_space);
  EXPECT_TRUE(eventually([&] { return ctx.get_paused() == 1; }));
  // In microseconds: the last seek was to 4 s. No clock runs here, so Left starts from it, and 4 s
  // - 10 s stops at 0 while the increment stays at the full -10000000.
  ctx.demux.last_seek_pos = 4000000;
  x.send_key(w, XK_Left);
  EXPECT_TRUE(eventually([&] { return ctx.pending_seek.seek_req == 1; }));
  {
    // The play thread fills in the request, so its fields are read together under the context's
    // lock.
    qel::utils::Scoped_Lock guard(ctx.lock);
    EXPECT_EQ(ctx.pending_seek.seek_target, 0);
    EXPECT_EQ(ctx.pending_seek.seek_increment, -10000000);
    EXPECT_EQ(ctx.pending_seek.seek_absolute, 2);
  }
  // Screen saver and monitor power-down requests are refused.
  EXPECT_EQ(platform::send_message(w, platform::wm::sys_command, 0xF140, 0), 0);

  // The user stops: close message, then the bridge's close and destroy.
  platform::send_message(w, zorvi::WM_PLAY_VIDEO_CLOSE, 0, 0);
  // The play is already ending by its own close message, so this second close must not turn the
  // error code into the window-destroyed one.
  platform::send_message(w, platform::wm::close, 0, 0);
  EXPECT_FALSE(platform::destroy_window(w));  // not the owner thread
  player.join();
  EXPECT_EQ(player.loop_result(), 0);
  EXPECT_EQ(ctx.for_host.error_code, 0);
  EXPECT_EQ(ctx.host.video_window, 0u);
  EXPECT_FALSE(platform::is_window(w));
}

TEST(VideoWindowDesktop, TheCloseBoxEndsThePlayWithTheDestroyedCodeAndTheNextPlayStillStarts) {
  {
    zorvi::play_context ctx;
    play_thread player(ctx);
    ASSERT_EQ(player.create_result(), 0);
    other_client x;
    x.close_box(static_cast<xcb_window_t>(ctx.host.video_window.load()));
    player.join();
    EXPECT_EQ(player.loop_result(), 0);
    EXPECT_EQ(ctx.for_host.error_code, zorvi::play_error_window_destroyed);
  }
  // The first player and its context are gone by now; a fresh context has to get a window and a
  // quit of its own in the same process.
  zorvi::play_context next;
  play_thread player(next);
  ASSERT_EQ(player.create_result(), 0);
  platform::post_message(next.host.video_window, zorvi::WM_PLAY_VIDEO_CLOSE, 0, 0);
  player.join();
  EXPECT_EQ(next.for_host.error_code, 0);
}

TEST(VideoWindowDesktop, InsideAHostItIsADisabledChildThatFollowsAndDiesWithIt) {
  other_client x;
  xcb_window_t host = x.create_window(320, 240);
  zorvi::play_context ctx;
  ctx.host.host_window = host;
  play_thread player(ctx, 1);
  ASSERT_EQ(player.create_result(), 0);
  const auto w = static_cast<xcb_window_t>(ctx.host.video_window.load());
  EXPECT_EQ(x.parent_of(w), host);
  // The client size comes from the 320x240 host at creation, before any resize message.
  EXPECT_EQ(ctx.host.client_width, 320);
  EXPECT_EQ(ctx.host.client_height, 240);
  EXPECT_FALSE(x.mapped(w));
  // Only the host asks for keys: the child selects none of them.
  EXPECT_EQ(x.event_mask_of(w) & XCB_EVENT_MASK_KEY_PRESS, 0u);

  // The host's thread resizes the window.
  ASSERT_TRUE(platform::move_window(w, 0, 0, 300, 200));
  // Bit 2 reports the resize, apart from bit 1, which the first test sees set on exposure.
  EXPECT_TRUE(eventually([&] { return (ctx.user.window_flags & 2) != 0; }));
  platform::window_rect r;
  ASSERT_TRUE(platform::get_client_rect(w, r));
  EXPECT_EQ(r.width(), 300);

  // The X server destroys the child along with its parent. No close message is posted, yet the
  // loop has to end with 0 and leave the destroyed code.
  x.destroy_window(host);
  player.join();
  EXPECT_EQ(player.loop_result(), 0);
  EXPECT_EQ(ctx.for_host.error_code, zorvi::play_error_window_destroyed);
}

TEST(VideoWindowDesktop, AHostThatIsGoneMakesNoWindow) {
  other_client x;
  xcb_window_t host = x.create_window(100, 100);
  x.destroy_window(host);
  zorvi::play_context ctx;
  // The id is stale by now. The create fails, so the thread never pumps and the player's
  // destructor can join without any close message.
  ctx.host.host_window = host;
  play_thread player(ctx);
  EXPECT_EQ(player.create_result(), -1);
  EXPECT_EQ(ctx.host.video_window, 0u);
}
