// Thread queues, quit semantics, timers and message sinks: no display needed.
#include "platform/window/message_queue.h"
#include "platform/window/message_sink.h"
#include "platform/window/virtual_key.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace wm = platform::wm;

namespace {

// A thread with a queue that records what get_message returns until quit.
struct pumping_thread {
  // Carries the thread's id out once its queue exists, so a post made after construction cannot
  // fail for want of a queue.
  std::promise<std::thread::id> ready;
  // Filled by the pumping thread without a lock, so read it only after joining.
  std::vector<platform::message> got;
  // Starts at 1, so a 0 can only have come from get_message.
  int last_result = 1;
  std::thread thread;

  // Blocks until the new thread has opened its queue. No destructor joins, so a test must join the
  // thread before the object goes out of scope, or std::thread ends the process.
  pumping_thread() {
    auto f = ready.get_future();
    thread = std::thread([this] {
      ready.set_value(platform::ensure_message_queue());
      platform::message m;
      while ((last_result = platform::get_message(m)) > 0) got.push_back(m);
      // The message that ended the loop is kept as the last element, which lets a test read the
      // quit code from it.
      got.push_back(m);
    });
    id = f.get();
  }
  std::thread::id id;
};

}  // namespace

// The quit is requested before either post and still comes out third: get_message returns 1, 1 and
// then 0.
TEST(MessageQueue, PostedMessagesKeepOrderAndQuitComesAfterThem) {
  platform::ensure_message_queue();
  auto self = std::this_thread::get_id();
  platform::post_quit_message(7);
  ASSERT_TRUE(platform::post_thread_message(self, wm::user + 1, 1, -1));
  ASSERT_TRUE(platform::post_thread_message(self, wm::user + 2, 2, -2));

  platform::message m;
  ASSERT_EQ(platform::get_message(m), 1);
  EXPECT_EQ(m.id, wm::user + 1);
  EXPECT_EQ(m.lparam, -1);
  ASSERT_EQ(platform::get_message(m), 1);
  EXPECT_EQ(m.id, wm::user + 2);
  ASSERT_EQ(platform::get_message(m), 0);
  EXPECT_EQ(m.id, wm::quit);
  EXPECT_EQ(static_cast<int>(m.wparam), 7);
}

TEST(MessageQueue, PostedQuitFromAnotherThreadEndsTheLoopWithItsCode) {
  pumping_thread t;
  ASSERT_TRUE(platform::post_thread_message(t.id, wm::user, 0, 0));
  // The negative code wraps to a huge unsigned value in wparam; casting that back to int below
  // gives -45535 again.
  ASSERT_TRUE(platform::post_thread_message(t.id, wm::quit, static_cast<uintptr_t>(-45535), 0));
  t.thread.join();
  EXPECT_EQ(t.last_result, 0);
  // One ordinary message plus the quit that ended the loop.
  ASSERT_EQ(t.got.size(), 2u);
  EXPECT_EQ(t.got[0].id, wm::user);
  EXPECT_EQ(static_cast<int>(t.got[1].wparam), -45535);
}

// Covers both ways to have no open queue: a thread that had one and ended, and a living thread
// that never opened one.
TEST(MessageQueue, PostsToThreadsWithoutOpenQueueFail) {
  std::thread::id ended;
  std::thread([&] {
    ended = platform::ensure_message_queue();
  }).join();
  EXPECT_FALSE(platform::post_thread_message(ended, wm::user, 0, 0));

  std::promise<void> go;
  // The thread is held on the promise so that it is still alive during the post; otherwise the
  // refusal could be put down to its having ended.
  std::thread quiet([&] { go.get_future().wait(); });
  EXPECT_FALSE(platform::post_thread_message(quiet.get_id(), wm::user, 0, 0));
  go.set_value();
  quiet.join();
}

TEST(MessageQueue, ThreadTimerRepeatsUntilKilled) {
  platform::ensure_message_queue();
  // Window 0 ties the timer to the calling thread, and its messages carry window 0 as well.
  ASSERT_TRUE(platform::set_timer(0, 42, 1));
  platform::message m;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(platform::get_message(m), 1);
    EXPECT_EQ(m.id, wm::timer);
    EXPECT_EQ(m.wparam, 42u);
    EXPECT_EQ(m.window, 0u);
  }
  EXPECT_TRUE(platform::kill_timer(0, 42));
  // The first kill removed the timer, so a second one finds nothing and says so.
  EXPECT_FALSE(platform::kill_timer(0, 42));
  // With the timer gone only the posted message comes out.
  platform::post_thread_message(std::this_thread::get_id(), wm::user, 0, 0);
  ASSERT_EQ(platform::get_message(m), 1);
  EXPECT_EQ(m.id, wm::user);
}

// The timer is already due when the message is posted, yet the post comes out first and the timer
// message second.
TEST(MessageQueue, TimersWaitBehindPostedMessages) {
  platform::ensure_message_queue();
  ASSERT_TRUE(platform::set_timer(0, 5, 10));
  std::this_thread::sleep_for(30ms);  // make the timer due; the order is what is checked
  platform::post_thread_message(std::this_thread::get_id(), wm::user, 0, 0);
  platform::message m;
  ASSERT_EQ(platform::get_message(m), 1);
  EXPECT_EQ(m.id, wm::user);
  ASSERT_EQ(platform::get_message(m), 1);
  EXPECT_EQ(m.id, wm::timer);
  // Tests run one after another on this same thread and share its queue, so a timer left running
  // would put its messages into later tests.
  platform::kill_timer(0, 5);
}

// Tries zero, an id that fits an X window id but was never created here, and a 48-bit one that is
// too wide for an X id.
TEST(WindowIds, IdsThatNameNoWindowFailCleanly) {
  for (platform::window_id bad : {platform::window_id{0}, platform::window_id{0x1234567},
                                  platform::window_id{0xFFFFFFFFFFFFull}}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(platform::post_message(bad, wm::user, 0, 0));
    EXPECT_EQ(platform::send_message(bad, wm::user, 0, 0), 0);
    // Starts at 99 so that the 0 checked below proves the failed call wrote to it.
    intptr_t result = 99;
    EXPECT_FALSE(platform::send_message_timeout(bad, wm::user, 0, 0, 100, &result));
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(platform::is_window(bad));
    EXPECT_FALSE(platform::destroy_window(bad));
    if (bad != 0) {  // 0 is the thread's own timer
      EXPECT_FALSE(platform::set_timer(bad, 1, 10));
    }
    EXPECT_EQ(platform::dispatch_message({bad, wm::user, 0, 0}), 0);
    EXPECT_EQ(platform::default_window_proc(bad, wm::close, 0, 0), 0);
  }
}

// A class name must be non-empty and can be registered once at a time; unregistering also succeeds
// just once.
TEST(WindowClasses, RegisterOnceAndUnknownClassCreatesNothing) {
  auto proc = [](platform::window_id, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; };
  EXPECT_TRUE(platform::register_window_class("queue_test_class", proc));
  EXPECT_FALSE(platform::register_window_class("queue_test_class", proc));
  EXPECT_FALSE(platform::register_window_class("", proc));
  EXPECT_TRUE(platform::unregister_window_class("queue_test_class"));
  EXPECT_FALSE(platform::unregister_window_class("queue_test_class"));

  platform::window_options o;
  o.class_name = "no_such_class";
  // Creation reports failure as 0, which is no window's id.
  EXPECT_EQ(platform::create_window(o), 0u);
}

// Order is promised within one sender, not between senders, so the values are sorted by sender
// before they are checked.
TEST(MessageSink, PostsReachTheSinkInOrderPerSender) {
  const platform::window_id qt_window = 0x3a00007;
  std::mutex mutex;
  std::map<uintptr_t, std::vector<intptr_t>> by_sender;
  ASSERT_TRUE(platform::register_message_sink(qt_window, [&](const platform::message& m) {
    // Four threads post at once, so the map is guarded whichever thread a delivery runs on.
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(m.window, qt_window);
    by_sender[m.wparam].push_back(m.lparam);
  }));
  EXPECT_FALSE(platform::register_message_sink(qt_window, [](const platform::message&) {}));
  // A registered sink is enough for the id to count as a window, though no window was created for
  // it.
  EXPECT_TRUE(platform::is_window(qt_window));

  constexpr int senders = 4, posts = 500;
  std::vector<std::thread> threads;
  // Each thread takes its own copy of s, since the loop goes on changing the original.
  for (int s = 0; s < senders; ++s)
    threads.emplace_back([=] {
      for (int i = 0; i < posts; ++i)
        EXPECT_TRUE(platform::post_message(qt_window, 1030, static_cast<uintptr_t>(s), i));
    });
  for (auto& t : threads) t.join();
  // The map is read without the lock from here on. That is sound because no delivery is still
  // running once unregistering returns.
  ASSERT_TRUE(platform::unregister_message_sink(qt_window));

  ASSERT_EQ(by_sender.size(), static_cast<size_t>(senders));
  for (auto& [sender, values] : by_sender) {
    ASSERT_EQ(values.size(), static_cast<size_t>(posts));
    // The value posted was the loop counter, so values[i] == i rules out a lost, repeated or
    // reordered post.
    for (int i = 0; i < posts; ++i) ASSERT_EQ(values[i], i) << "sender " << sender;
  }
  EXPECT_FALSE(platform::post_message(qt_window, 1030, 0, 0));
  EXPECT_FALSE(platform::is_window(qt_window));
  EXPECT_FALSE(platform::unregister_message_sink(qt_window));
}

// Holds one delivery open inside the sink while another thread unregisters it, then checks that
// the sink had finished before unregistering returned.
TEST(MessageSink, UnregisterWaitsForADeliveryInProgressAndSendsAreRefused) {
  const platform::window_id qt_window = 0x3a00009;
  std::promise<void> entered, release;
  auto release_future = release.get_future().share();
  std::atomic<bool> delivering{false};
  ASSERT_TRUE(platform::register_message_sink(qt_window, [&](const platform::message&) {
    delivering = true;
    entered.set_value();
    release_future.wait();
    delivering = false;
  }));
  // The send is answered 0 without entering the sink. Had it gone in, it would wait here for good,
  // as nothing has released it yet.
  EXPECT_EQ(platform::send_message(qt_window, 1031, 0, 0), 0);

  std::thread poster([&] { platform::post_message(qt_window, 1031, 0, 0); });
  // The remover starts only once the sink is known to be inside a delivery.
  entered.get_future().wait();
  std::atomic<bool> unregistered{false};
  std::thread remover([&] {
    platform::unregister_message_sink(qt_window);
    EXPECT_FALSE(delivering);  // the sink had finished before unregister returned
    unregistered = true;
  });
  // The remover may reach its unregister call before or after this; in both cases delivering must
  // be false once that call returns.
  release.set_value();
  remover.join();
  poster.join();
  EXPECT_TRUE(unregistered);
  EXPECT_FALSE(platform::register_message_sink(0, [](const platform::message&) {}));
  // The id is free again by now, so it is the null sink that is refused.
  EXPECT_FALSE(platform::register_message_sink(qt_window, nullptr));
}

// Two keysyms, 0xff0d and 0xff8d, share code 13, so a keysym need not survive the round trip. The
// second check therefore starts from the code and compares codes.
TEST(VirtualKey, KeysymsMapToWindowsCodesBothWays) {
  struct row {
    uint32_t keysym, vk;
  };
  const row rows[] = {{0x20, 32},     {0xff55, 33},  {0xff56, 34},  {0xff51, 37},  {0xff52, 38},
                      {0xff53, 39},   {0xff54, 40},  {'a', 65},     {'z', 90},     {'0', 48},
                      {0xffb0, 96},   {0xffbe, 112}, {0xffc9, 123}, {0xff0d, 13},  {0xff1b, 27},
                      {0xffe1, 16},   {0xffe3, 17},  {0xffe9, 18},  {';', 186},    {'\'', 222},
                      {0xff8d, 13},   {0xffaa, 106}, {0xffff, 46}};
  for (const auto& r : rows) {
    EXPECT_EQ(platform::virtual_key_from_keysym(r.keysym), r.vk) << std::hex << r.keysym;
    EXPECT_EQ(platform::virtual_key_from_keysym(platform::keysym_from_virtual_key(r.vk)), r.vk);
  }
  // Both cases of a letter give one code: 'a' in the table and 'A' here are 65.
  EXPECT_EQ(platform::virtual_key_from_keysym('A'), 65u);
  EXPECT_EQ(platform::virtual_key_from_keysym(0x1008ff11), 0u);  // a media key: none
  EXPECT_EQ(platform::keysym_from_virtual_key(0), 0u);
}
