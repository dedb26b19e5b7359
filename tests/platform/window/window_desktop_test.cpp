// Windows of our own on a real display: life cycle, sends across threads,
// X events as messages, windows of another client, a broken connection.
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "tests/platform/window/window_test_support.h"
#include "tests/support/x_client.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <X11/keysym.h>

#include <string>

using namespace window_test;
using other_client = velor_test::x_client;
namespace wm = platform::wm;

namespace {

// Gives each test its own window class whose procedure records into rec_. The procedure keeps a
// reference to the recorder and a pointer to the fixture, so windows of the class must be gone
// before the test object is.
class WindowDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    static int n = 0;
    // The counter keeps names distinct within the process. A class cannot be unregistered while a
    // window uses it, so a reused name could still be taken after a failed test.
    class_name_ = "window_desktop_" + std::to_string(++n);
    ASSERT_TRUE(platform::register_window_class(class_name_, recording_procedure(rec_, answer_)));
  }
  void TearDown() override { platform::unregister_window_class(class_name_); }

  platform::window_options options() {
    platform::window_options o;
    o.class_name = class_name_;
    o.title = "测试窗口";
    return o;
  }
  // A disabled child filling a host window of another client (the video panel).
  platform::window_options child_of(xcb_window_t host, int width, int height) {
    // The class and title stay those of options(), so a child's messages land in the same
    // recorder.
    auto o = options();
    o.parent = host;
    o.accepts_input = false;
    o.width = width;
    o.height = height;
    return o;
  }

  recorder rec_;
  // Per-test answers; by default the procedure behaves like default_window_proc.
  std::function<bool(const platform::message&, intptr_t&)> answer_holder_;
  // The registered procedure holds a copy of this function, made in SetUp. The copy looks up
  // answer_holder_ on each call, so a test can change the answers later, even after its window
  // exists.
  std::function<bool(const platform::message&, intptr_t&)> answer_ =
      [this](const platform::message& m, intptr_t& r) { return answer_holder_ && answer_holder_(m, r); };
  std::string class_name_;
};

}  // namespace

// Follows one window through its whole life on the test's own thread: creation messages, size,
// user data and title, then destruction, after which calls on the old id fail or give 0.
TEST_F(WindowDesktop, CreateRunsCreationMessagesAndDestroyEndsEverything) {
  // Only the address matters: it must arrive as the lparam of wm::nc_create.
  int context = 0;
  auto o = options();
  o.create_param = &context;
  platform::window_id w = platform::create_window(o);
  ASSERT_NE(w, 0u);
  auto first = rec_.entries();
  // At least two, since other messages may follow the two creation messages.
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(first[0].msg.id, wm::nc_create);
  EXPECT_EQ(first[0].msg.lparam, reinterpret_cast<intptr_t>(&context));
  EXPECT_EQ(first[1].msg.id, wm::create);

  EXPECT_TRUE(platform::is_window(w));
  platform::window_rect r;
  ASSERT_TRUE(platform::get_client_rect(w, r));
  // options() sets no size, so 640x480 is the default.
  EXPECT_EQ(r.width(), 640);
  EXPECT_EQ(r.height(), 480);
  EXPECT_TRUE(platform::set_window_user_data(w, 1234));
  EXPECT_EQ(platform::get_window_user_data(w), 1234);

  // A second client reads the title back from the X server, which shows that it left the process
  // and kept its non-ASCII text.
  other_client other;
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(other.property_text(w, other.atom("_NET_WM_NAME")), "测试窗口");
  EXPECT_FALSE(platform::unregister_window_class(class_name_));  // a window still uses it

  // During wm::destroy the window still answers to its user data.
  intptr_t data_in_destroy = 0;
  answer_holder_ = [&](const platform::message& m, intptr_t&) {
    if (m.id == wm::destroy) data_in_destroy = platform::get_window_user_data(m.window);
    // Returning false leaves the message to the default procedure, so this only observes.
    return false;
  };
  EXPECT_TRUE(platform::destroy_window(w));
  EXPECT_EQ(rec_.count(wm::destroy), 1u);
  EXPECT_EQ(data_in_destroy, 1234);
  EXPECT_FALSE(platform::destroy_window(w));
  EXPECT_FALSE(platform::is_window(w));
  EXPECT_FALSE(platform::get_client_rect(w, r));
  EXPECT_FALSE(platform::post_message(w, wm::user, 0, 0));
  EXPECT_EQ(platform::send_message(w, wm::user, 0, 0), 0);
  EXPECT_EQ(platform::get_window_user_data(w), 0);
}

// Creation can be refused at two points: by answering 0 to wm::nc_create, or -1 to wm::create.
TEST_F(WindowDesktop, ProcedureMayRefuseCreation) {
  answer_holder_ = [](const platform::message& m, intptr_t& r) {
    if (m.id != wm::nc_create) return false;
    r = 0;
    return true;
  };
  EXPECT_EQ(platform::create_window(options()), 0u);
  // A refusal at the first step means the second message is not sent.
  EXPECT_EQ(rec_.count(wm::create), 0u);

  answer_holder_ = [](const platform::message& m, intptr_t& r) {
    if (m.id != wm::create) return false;
    r = -1;
    return true;
  };
  EXPECT_EQ(platform::create_window(options()), 0u);
  // The recorder has seen both attempts, so a count of one also shows that the refused
  // wm::nc_create got no wm::destroy.
  EXPECT_EQ(rec_.count(wm::destroy), 1u);  // a refused wm::create still gets wm::destroy
  // This succeeds only because neither refused window still holds the class.
  EXPECT_TRUE(platform::unregister_window_class(class_name_));
  ASSERT_TRUE(platform::register_window_class(class_name_, recording_procedure(rec_, answer_)));
}

// The window belongs to another thread: a send must run there and bring its answer back, and a
// post must be handled there too.
TEST_F(WindowDesktop, SendRunsOnTheOwnerThreadAndPostsArriveThere) {
  answer_holder_ = [](const platform::message& m, intptr_t& r) {
    if (m.id != wm::user + 7) return false;
    r = static_cast<intptr_t>(m.wparam) * 2;
    return true;
  };
  window_thread owner(options());
  ASSERT_NE(owner.window(), 0u);

  // The procedure doubles wparam, so 21 comes back as 42 across the threads.
  EXPECT_EQ(platform::send_message(owner.window(), wm::user + 7, 21, 0), 42);
  EXPECT_TRUE(platform::post_message(owner.window(), wm::user + 8, 0, 0));
  // A post returns without waiting for its handling, so the test has to wait for the record.
  ASSERT_TRUE(rec_.wait_for(wm::user + 8));
  for (const auto& e : rec_.entries()) EXPECT_EQ(e.thread, owner.thread_id()) << e.msg.id;

  owner.quit(3);
  // Join before reading the results below: they are plain ints written by the owner thread as its
  // loop ends.
  owner.join();
  EXPECT_EQ(owner.loop_result(), 0);
  EXPECT_EQ(owner.quit_code(), 3);
  // The owner thread has ended: its window went with it.
  EXPECT_FALSE(platform::is_window(owner.window()));
  EXPECT_FALSE(platform::post_message(owner.window(), wm::user, 0, 0));
  EXPECT_EQ(platform::send_message(owner.window(), wm::user + 7, 1, 0), 0);
}

// The owner is led step by step through promises: it creates the window, stays blocked without
// pumping, destroys the window when told, and pumps only after that.
TEST_F(WindowDesktop, SendToAnOwnerThatDoesNotPumpTimesOutAndADeadWindowAnswersAtOnce) {
  std::promise<platform::window_id> created;
  std::promise<void> pump, destroy_first;
  auto pump_f = pump.get_future();
  auto destroy_f = destroy_first.get_future();
  std::thread owner([&] {
    created.set_value(platform::create_window(options()));
    // While the owner is blocked here nobody handles its queue, so the send with a timeout of 50
    // has to give up.
    destroy_f.wait();
    // The id went straight into the promise, so it is taken from the first recorded message
    // instead.
    platform::destroy_window(rec_.entries()[0].msg.window);
    pump_f.wait();
    platform::message m;
    while (platform::get_message(m) > 0) platform::dispatch_message(m);
  });
  platform::window_id w = created.get_future().get();
  ASSERT_NE(w, 0u);

  // Starts at 5 so that the 0 below shows the timed-out call cleared it.
  intptr_t result = 5;
  EXPECT_FALSE(platform::send_message_timeout(w, wm::user, 0, 0, 50, &result));
  EXPECT_EQ(result, 0);

  // A send waiting while the owner destroys the window is answered 0.
  std::promise<bool> answered;
  std::thread sender([&] {
    intptr_t r = 0;
    // With the largest 32-bit timeout, the answer has to come from the destruction and not from
    // waiting it out.
    answered.set_value(platform::send_message_timeout(w, wm::user + 1, 0, 0, 0xFFFFFFFFu, &r));
  });
  // Whether the send is queued before or after the destruction, it is refused.
  destroy_first.set_value();
  pump.set_value();
  EXPECT_FALSE(answered.get_future().get());
  // The refused send must not have reached the procedure at all.
  EXPECT_EQ(rec_.count(wm::user + 1), 0u);
  sender.join();
  // Destroying the window does not end the owner's loop; without this quit the join would wait for
  // good.
  platform::post_thread_message(owner.get_id(), wm::quit, 0, 0);
  owner.join();
}

// Each owner, while answering wm::user + 1, sends wm::user + 2 to the other, which may be waiting
// in a send of its own. This finishes only if a thread waiting for an answer still serves sends
// made to it.
TEST_F(WindowDesktop, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  answer_holder_ = [](const platform::message& m, intptr_t& r) {
    // wm::user + 2 gets the default answer, so the exchange ends after one step instead of
    // bouncing on.
    if (m.id != wm::user + 1) return false;
    // Answer by asking the other window (lparam) something first.
    r = 1 + platform::send_message(static_cast<platform::window_id>(m.lparam), wm::user + 2, 0, 0);
    return true;
  };
  window_thread a(options()), b(options());
  ASSERT_NE(a.window(), 0u);
  ASSERT_NE(b.window(), 0u);
  std::thread t1([&] {
    for (int i = 0; i < 50; ++i)
      platform::send_message(a.window(), wm::user + 1, 0, static_cast<intptr_t>(b.window()));
  });
  std::thread t2([&] {
    for (int i = 0; i < 50; ++i)
      platform::send_message(b.window(), wm::user + 1, 0, static_cast<intptr_t>(a.window()));
  });
  t1.join();
  t2.join();
  // Two threads with 50 sends each make 100, and each of those causes one inner send.
  EXPECT_EQ(rec_.count(wm::user + 1), 100u);
  EXPECT_EQ(rec_.count(wm::user + 2), 100u);
  // The destructors of a and b join their threads, so both loops must be told to end first.
  a.quit();
  b.quit();
}

TEST_F(WindowDesktop, XEventsBecomeMessagesForTheOwner) {
  answer_holder_ = [](const platform::message& m, intptr_t&) {
    // Set from inside the procedure, so the timer is started on the thread that owns the window.
    if (m.id == wm::create) platform::set_timer(m.window, 100, 20);
    return false;
  };
  auto o = options();
  // The window must be shown, or the X server would have no exposure to report and no wm::paint
  // would follow.
  o.visible = true;
  window_thread owner(o);
  platform::window_id w = owner.window();
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(rec_.wait_for(wm::paint));
  EXPECT_TRUE(rec_.wait_until([](const auto& entries) {
    int timers = 0;
    for (const auto& e : entries) timers += e.msg.id == wm::timer && e.msg.wparam == 100u;
    // Two ticks show that the timer repeats.
    return timers >= 2;
  }));

  // Resized from this thread: the owner hears of it.
  ASSERT_TRUE(platform::move_window(w, 0, 0, 300, 200));
  // Other size messages may come first, so the whole record is searched for the one with 300 in
  // the low word and 200 in the high word.
  EXPECT_TRUE(rec_.wait_until([](const auto& entries) {
    for (const auto& e : entries)
      if (e.msg.id == wm::size && platform::lparam_low_word(e.msg.lparam) == 300 &&
          platform::lparam_high_word(e.msg.lparam) == 200)
        return true;
    return false;
  }));
  platform::window_rect r;
  ASSERT_TRUE(platform::get_client_rect(w, r));
  EXPECT_EQ(r.width(), 300);

  other_client other;
  ASSERT_TRUE(other.ok());
  other.send_key(static_cast<xcb_window_t>(w), XK_Left);
  // The Left keysym 0xff51 must arrive as virtual key 37.
  EXPECT_TRUE(rec_.wait_until([](const auto& entries) {
    for (const auto& e : entries)
      if (e.msg.id == wm::key_down && e.msg.wparam == 37u) return true;
    return false;
  }));

  // A stranger's client message carries nothing in; the close request does.
  other.send_client_message(static_cast<xcb_window_t>(w), other.atom("VELOR_TEST_DATA"), 0xdead,
                            0xbeef);
  // Sent after the stranger's message by the same client, so once the close has been handled, that
  // message has had its chance to show up in the record.
  other.close_box(static_cast<xcb_window_t>(w));
  ASSERT_TRUE(rec_.wait_for(wm::destroy));  // wm::close, then the default destroys
  // wm::destroy is recorded while the procedure is still running, so the window may exist a moment
  // longer; hence the polling.
  EXPECT_TRUE(eventually([&] { return !platform::is_window(w); }));
  EXPECT_EQ(rec_.count(wm::close), 1u);
  for (const auto& e : rec_.entries()) {
    EXPECT_NE(e.msg.wparam, 0xdeadu);
    EXPECT_EQ(e.thread, owner.thread_id());
  }
  owner.quit();
}

// X passes a key or button event up to the parent when the window itself has not selected it, so
// the test reads the child's event mask as the server sees it.
TEST_F(WindowDesktop, ADisabledChildLeavesInputToItsParent) {
  other_client host;
  ASSERT_TRUE(host.ok());
  xcb_window_t panel = host.create_window(400, 300);
  platform::window_id child = platform::create_window(child_of(panel, 400, 300));
  ASSERT_NE(child, 0u);

  const uint32_t input = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS;
  uint32_t mask = host.event_mask_of(static_cast<xcb_window_t>(child));
  EXPECT_EQ(mask & input, 0u);
  // Exposure and structure events stay selected, as painting and noticing destruction depend on
  // them.
  EXPECT_NE(mask & XCB_EVENT_MASK_EXPOSURE, 0u);
  EXPECT_NE(mask & XCB_EVENT_MASK_STRUCTURE_NOTIFY, 0u);
  ASSERT_TRUE(platform::enable_window(child, true));
  // Enabling changes the mask of the live window; no new window is needed.
  EXPECT_NE(host.event_mask_of(static_cast<xcb_window_t>(child)) & XCB_EVENT_MASK_KEY_PRESS, 0u);
  ASSERT_TRUE(platform::enable_window(child, false));

  // The host is a window of another client: the layer knows it through X.
  EXPECT_TRUE(platform::is_window(panel));
  // The panel exists but has no queue in this layer, so it counts as a window and still cannot be
  // posted to.
  EXPECT_FALSE(platform::post_message(panel, wm::user, 0, 0));
  EXPECT_TRUE(platform::destroy_window(child));
  host.destroy_window(panel);
  EXPECT_FALSE(platform::is_window(panel));
}

// The X server destroys children along with their parent, so here the window goes without any
// destroy_window call from its owner, which must still get its wm::destroy.
TEST_F(WindowDesktop, AChildDestroyedWithItsParentGetsDestroyOnItsOwnerThread) {
  other_client host;
  ASSERT_TRUE(host.ok());
  xcb_window_t panel = host.create_window(200, 100);
  window_thread owner(child_of(panel, 200, 100));
  ASSERT_NE(owner.window(), 0u);

  host.destroy_window(panel);
  ASSERT_TRUE(rec_.wait_for(wm::destroy));
  for (const auto& e : rec_.entries()) EXPECT_EQ(e.thread, owner.thread_id());
  EXPECT_TRUE(eventually([&] { return !platform::is_window(owner.window()); }));
  EXPECT_FALSE(platform::post_message(owner.window(), wm::user, 0, 0));
  owner.quit();
}

// Losing the connection must end the owner's loop without a quit message, so the join below
// returns although quit() is not called.
TEST_F(WindowDesktop, ABrokenConnectionEndsTheLoopWithAnErrorAndTheNextWindowReconnects) {
  window_thread owner(options());
  ASSERT_NE(owner.window(), 0u);
  other_client killer;
  ASSERT_TRUE(killer.ok());
  killer.kill_owner_of(static_cast<xcb_window_t>(owner.window()));  // the layer's connection
  owner.join();
  // -1 tells an error apart from the 0 of a normal quit.
  EXPECT_EQ(owner.loop_result(), -1);
  EXPECT_FALSE(platform::post_message(owner.window(), wm::user, 0, 0));
  EXPECT_EQ(platform::send_message(owner.window(), wm::user, 0, 0), 0);

  // Created on the test's thread after the loss, so it works only if the layer opens a new
  // connection.
  platform::window_id again = platform::create_window(options());
  ASSERT_NE(again, 0u);
  EXPECT_TRUE(platform::is_window(again));
  EXPECT_TRUE(platform::destroy_window(again));
}
