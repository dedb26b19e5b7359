// The engine's global context: life cycle, play-context registry, the pool's
// timer and the message loop.
#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/core/log_manager.h"
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/ffmpeg/zorvi_gctx.h"
#include "commons/log_manager.h"
#include "platform/window/message_queue.h"
#include "platform/crash/crash_reporter.h"
#include "tests/support/descriptors_taken.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A play context that records its timer steps.
struct tick_log {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<std::thread::id, std::chrono::steady_clock::time_point>> ticks;
};

class ticking_context : public zorvi::play_context {
 public:
  explicit ticking_context(tick_log& log) : log_(log) {}
  int on_timer(int) override {
    {
      std::lock_guard<std::mutex> lock(log_.mutex);
      log_.ticks.emplace_back(std::this_thread::get_id(), std::chrono::steady_clock::now());
    }
    log_.changed.notify_all();
    return 0;
  }

 private:
  tick_log& log_;
};

class GlobalContext : public ::testing::Test {
 protected:
  GlobalContext() {
    cfg.log_targets = 0;  // no log file, no console lines
    cfg.log_level = 0;
  }
  ~GlobalContext() override {
    gctx.stop(0);
    gctx.fini();
  }

  velor_test::Temp_Folder home;
  velor_test::Scoped_Env data_home{"XDG_DATA_HOME", home.path()};
  zorvi::config cfg;
  zorvi::log_manager log{cfg};
  tick_log ticks;
  zorvi::zorvi_gctx gctx{cfg, log, [this] { return std::make_shared<ticking_context>(ticks); }};
  std::vector<std::string> no_args;
};

// The crash reporter the engine installs while it runs.
struct reporter_calls {
  static inline std::string installed_as;
  static inline int uninstalls = 0;
};

}  // namespace

TEST_F(GlobalContext, LifeCycleGuardsEveryStep) {
  platform::crash_reporter reporter;
  reporter.install = [](const char* id) {
    reporter_calls::installed_as = id;
    return 0;
  };
  reporter.uninstall = [] { return ++reporter_calls::uninstalls, 0; };
  platform::set_crash_reporter(reporter);

  EXPECT_EQ(gctx.start(), -1);  // before init
  EXPECT_EQ(gctx.run(), -1);
  EXPECT_EQ(gctx.stop(0), -1);  // FINISHED
  ASSERT_EQ(gctx.init(no_args), 0);
  EXPECT_STREQ(gctx.get_name(), "zorvi_gctx");
  EXPECT_EQ(cfg.get_state(), qel::common::Module::INITIALIZED);
  EXPECT_EQ(log.get_state(), qel::common::Module::INITIALIZED);
  EXPECT_EQ(reporter_calls::installed_as, "zorvi");
  EXPECT_EQ(gctx.init(no_args), -1);  // twice
  EXPECT_EQ(gctx.fini(), -1);         // without stop
  ASSERT_EQ(gctx.start(), 0);
  EXPECT_EQ(cfg.get_state(), qel::common::Module::STARTED);
  EXPECT_EQ(log.get_state(), qel::common::Module::STARTED);
  EXPECT_EQ(gctx.start(), -1);

  // A later play sets INITIALIZED again; the modules are not started again.
  gctx.set_state(qel::common::Module::INITIALIZED);
  cfg.set_state(qel::common::Module::STOPPED);
  ASSERT_EQ(gctx.start(), 0);
  EXPECT_EQ(cfg.get_state(), qel::common::Module::STOPPED);

  EXPECT_EQ(gctx.stop(0), 0);
  EXPECT_EQ(reporter_calls::uninstalls, 1);
  EXPECT_EQ(gctx.stop(0), -1);  // twice
  EXPECT_EQ(gctx.fini(), 0);
  platform::set_crash_reporter({});
  EXPECT_EQ(log.get_state(), qel::common::Module::FINISHED);
  EXPECT_EQ(gctx.fini(), -1);
  EXPECT_STREQ(gctx.version(), "Zorvi 0.9.0.1070 (build: 130328)");
}

// Out of descriptors, the pool's services and its timer cannot be made: init
// fails and leaves the engine as it was, and once descriptors are free again
// the engine comes up and its timer runs.
TEST_F(GlobalContext, InitWithoutDescriptorsFailsCleanlyAndSucceedsLater) {
  {
    velor_test::Descriptors_Taken taken;
    ASSERT_GT(taken.count(), 0u);
    EXPECT_LT(gctx.init(no_args), 0);
    EXPECT_EQ(gctx.get_state(), qel::common::Module::FINISHED);
    EXPECT_EQ(gctx.get_io_pool()->get_state(), qel::common::Module::FINISHED);
    EXPECT_EQ(gctx.get_io_pool()->service_count_now(), 0u);
    EXPECT_EQ(log.get_state(), qel::common::Module::FINISHED);
  }
  ASSERT_EQ(gctx.init(no_args), 0);
  ASSERT_EQ(gctx.start(), 0);
  std::shared_ptr<zorvi::play_context> ctx;
  gctx.create_play_context(ctx);
  std::unique_lock<std::mutex> lock(ticks.mutex);
  EXPECT_TRUE(ticks.changed.wait_for(lock, 20s, [&] { return !ticks.ticks.empty(); })) << "the timer never ran";
}

TEST_F(GlobalContext, PlayContextsGetIdsOneTwoThenThreeAfterClearing) {
  std::shared_ptr<zorvi::play_context> a, b, c;
  EXPECT_EQ(gctx.current_play_context(), nullptr);
  ASSERT_EQ(gctx.create_play_context(a), 0);
  ASSERT_EQ(gctx.create_play_context(b), 0);
  EXPECT_EQ(a->id, 1u);
  EXPECT_EQ(b->id, 2u);
  EXPECT_EQ(gctx.current_play_context(), a);
  gctx.clear_play_contexts();
  EXPECT_EQ(gctx.current_play_context(), nullptr);
  ASSERT_EQ(gctx.create_play_context(c), 0);
  EXPECT_EQ(c->id, 3u);
  std::shared_ptr<zorvi::play_context> found;
  EXPECT_EQ(gctx.find_play_context(found, 3, false), 0);
  EXPECT_EQ(found, c);
  EXPECT_EQ(gctx.remove_play_context(c), 0);
  EXPECT_EQ(gctx.find_play_context(found, 3, false), -1);
}

TEST_F(GlobalContext, AQuitPostedToThePlayingThreadEndsRunWithItsCode) {
  ASSERT_EQ(gctx.init(no_args), 0);
  ASSERT_EQ(gctx.start(), 0);
  int result = 0;
  std::promise<std::thread::id> ready;
  std::thread player([&] {
    ready.set_value(platform::ensure_message_queue());
    result = gctx.run();
  });
  auto id = ready.get_future().get();
  ASSERT_TRUE(platform::post_thread_message(id, 1030, 0, 0));  // not a quit: the loop goes on
  ASSERT_TRUE(platform::post_thread_message(id, 18, 7, 0));
  player.join();
  EXPECT_EQ(result, 7);
  EXPECT_EQ(gctx.get_state(), qel::common::Module::RUNNING);
}

TEST_F(GlobalContext, TheTimerStepsEveryContextOnThePoolThreadEvery500ms) {
  std::shared_ptr<zorvi::play_context> a, b;
  gctx.create_play_context(a);
  gctx.create_play_context(b);
  ASSERT_EQ(gctx.init(no_args), 0);
  ASSERT_EQ(gctx.start(), 0);
  {
    std::unique_lock<std::mutex> lock(ticks.mutex);
    ASSERT_TRUE(ticks.changed.wait_for(lock, 20s, [&] { return ticks.ticks.size() >= 6; }));
    auto pool_thread = ticks.ticks.front().first;
    EXPECT_NE(pool_thread, std::this_thread::get_id());
    for (size_t i = 0; i < ticks.ticks.size(); ++i) {
      EXPECT_EQ(ticks.ticks[i].first, pool_thread);
      // Both contexts tick in one step; steps are at least the period apart.
      if (i >= 2 && i % 2 == 0) {
        EXPECT_GE(ticks.ticks[i].second - ticks.ticks[i - 2].second, 490ms);
      }
    }
  }
  ASSERT_EQ(gctx.stop(0), 0);
  size_t after_stop;
  {
    std::lock_guard<std::mutex> lock(ticks.mutex);
    after_stop = ticks.ticks.size();
  }
  gctx.on_timer(0);  // a direct step without re-arming still reaches the contexts
  std::lock_guard<std::mutex> lock(ticks.mutex);
  EXPECT_EQ(ticks.ticks.size(), after_stop + 2);
}

TEST(GlobalContextExit, DestroyingARunningContextEndsItsPoolFirst) {
  velor_test::Temp_Folder home;
  velor_test::Scoped_Env data_home{"XDG_DATA_HOME", home.path()};
  zorvi::config cfg;
  cfg.log_targets = 0;
  cfg.log_level = 0;
  zorvi::log_manager log{cfg};
  tick_log ticks;
  std::shared_ptr<zorvi::play_context> held;
  {
    zorvi::zorvi_gctx gctx{cfg, log, [&] { return std::make_shared<ticking_context>(ticks); }};
    std::vector<std::string> none;
    ASSERT_EQ(gctx.init(none), 0);
    ASSERT_EQ(gctx.start(), 0);
    gctx.create_play_context(held);
    std::unique_lock<std::mutex> lock(ticks.mutex);
    ASSERT_TRUE(ticks.changed.wait_for(lock, 20s, [&] { return !ticks.ticks.empty(); }));
  }  // destroyed without stop or fini, as at process exit: the pool is joined
  EXPECT_EQ(held.use_count(), 1);  // the map let go of it
}
