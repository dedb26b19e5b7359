#include "PlayCore/ffmpeg/zorvi_gctx.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/core/engine_log.h"

#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/console/engine_commands.h"
#include "PlayCore/ffmpeg/core/ffmpeg_log.h"
#include "PlayCore/ffmpeg/core/log_manager.h"
#include "PlayCore/ffmpeg/play/play_context.h"
#include "commons/log_manager.h"
#include "platform/crash/crash_reporter.h"
#include "platform/window/message_queue.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace zorvi {

namespace {

constexpr int64_t timer_period_ms = 500;

}  // namespace

zorvi_gctx::zorvi_gctx()
    : zorvi_gctx(*qel::common::Singleton<config>::instance(),
                 *qel::common::Singleton<log_manager>::instance()) {}

zorvi_gctx::zorvi_gctx(config& cfg, log_manager& log, play_context_map<play_context>::factory make)
    : cfg_(cfg),
      log_(log),
      mpms(zvcommon::iosm::flag_log),
      contexts(make ? std::move(make) : [] { return std::make_shared<play_context>(); }) {}

zorvi_gctx::~zorvi_gctx() {
  // The pool's thread must not run a timer step on a context being destroyed.
  // Only the pool and the timer are ended here: at process exit the other
  // modules (the crash handler among them) may already be gone.
  {
    std::lock_guard<std::mutex> guard(timer_lock_);
    timer_running_ = false;
    if (timer) timer->cancel();
  }
  if (get_state() != STOPPED && get_state() != FINISHED) mpms.stop(zvcommon::iosm::stop_join);
  std::lock_guard<std::mutex> guard(timer_lock_);
  timer.reset();
}

const char* zorvi_gctx::version() { return "Zorvi 0.9.0.1070 (build: 130328)"; }

int zorvi_gctx::init(std::vector<std::string>& args) {
  if (cfg_.init(args) < 0) return err_failed;
  if (get_state() != FINISHED) return err_refused;
  set_state(INITIALIZING);
  set_name("zorvi_gctx");

  avformat_network_init();
  route_ffmpeg_log();

  if (mpms.init(1, 1, 1, "mpm_main") < 0) {
    ENGINE_LOG(log_error, "mpm_for_main uninitialized");
    set_state(FINISHED);
    return err_failed;
  }
  try {
    std::lock_guard<std::mutex> guard(timer_lock_);
    timer = std::make_unique<boost::asio::deadline_timer>(get_io_service());
    timer_running_ = true;
  } catch (const std::exception& e) {
    // The timer's event queue needs descriptors of its own.
    ENGINE_LOG(log_error, "zorvi_gctx::init: timer: %s\n", e.what());
    undo_init();
    return err_failed;
  }
  arm_timer(timer_period_ms);

  int log_result = log_.init(args);
  if (log_result < 0) {
    ENGINE_LOG(log_error, "zorvi::init initialize modules error [module = %s, code = %d ]\n", "log_manager",
                 log_result);
    undo_init();
    return log_result;
  }
  platform::install_crash_reporter("zorvi");
  set_state(INITIALIZED);
  return 0;
}

// A failed init leaves the engine as it found it, FINISHED, so that a later
// play sets it up afresh.
void zorvi_gctx::undo_init() {
  {
    std::lock_guard<std::mutex> guard(timer_lock_);
    timer_running_ = false;
    timer.reset();
  }
  mpms.stop(0);
  mpms.fini();
  set_state(FINISHED);
}

int zorvi_gctx::start() {
  ENGINE_LOG(log_info, "zorvi_gctx::start enter,version[%s]\n", version());
  if (get_state() != INITIALIZED) return err_refused;
  set_state(STARTING);
  if (!modules_started_) {
    modules_started_ = true;
    const char* failed = nullptr;
    int code = 0;
    if ((code = log_.start()) < 0) failed = "log_manager";
    else if ((code = cfg_.start()) < 0) failed = "config";
    if (mpms.start() < 0) {
      ENGINE_LOG(log_error, "zorvi_gctx:: start mpms error\n");
      return err_failed;
    }
    if (failed) {
      ENGINE_LOG(log_error, "zorvi_gctx::start: start modules error [module = %s, code = %d ]\n", failed,
                   code);
      return code;
    }
  }
  set_state(STARTED);
  return 0;
}

int zorvi_gctx::run() {
  if (get_state() != STARTED) return err_refused;
  set_state(RUNNING);
  return message_loop();
}

int zorvi_gctx::stop(int) {
  int state = get_state();
  if (state == STOPPING || state == STOPPED || state == FINISHED) return err_refused;
  {
    std::lock_guard<std::mutex> guard(timer_lock_);
    timer_running_ = false;
    if (timer) timer->cancel();
  }
  set_state(STOPPING);
  platform::uninstall_crash_reporter();
  cfg_.stop(0);
  log_.stop(0);
  mpms.stop(zvcommon::iosm::stop_join);
  set_state(STOPPED);
  return 0;
}

int zorvi_gctx::fini() {
  if (get_state() != STOPPED) return err_refused;
  set_state(FINISHING);
  cfg_.fini();
  log_.fini();
  {
    // The timer belongs to the pool's first service: it goes before the pool,
    // so that a later init does not delete it on a service already gone.
    std::lock_guard<std::mutex> guard(timer_lock_);
    timer.reset();
    timer_running_ = false;
  }
  mpms.fini();
  set_state(FINISHED);
  return 0;
}

int zorvi_gctx::on_timer(int64_t ms) {
  contexts.for_each([ms](play_context& ctx) { ctx.on_timer(static_cast<int>(ms)); });
  if (ms > 0) arm_timer(ms);
  return 0;
}

void zorvi_gctx::arm_timer(int64_t ms) {
  std::lock_guard<std::mutex> guard(timer_lock_);
  if (!timer || !timer_running_) return;
  // Throws boost::system::system_error ("expires_from_now") when it fails.
  timer->expires_from_now(boost::posix_time::microseconds(ms * 1000));
  timer->async_wait([this, ms](const boost::system::error_code& error) {
    // A cancelled timer ends the chain: stop must be able to stop it.
    if (error == boost::asio::error::operation_aborted) return;
    on_timer(ms);
  });
}

int zorvi_gctx::message_loop() {
  platform::message m;
  for (;;) {
    int r = platform::get_message(m);
    if (r == 0) return static_cast<int>(static_cast<intptr_t>(m.wparam));
    if (r < 0) return err_failed;
    platform::dispatch_message(m);
  }
}

int zorvi_gctx::create_play_context(std::shared_ptr<play_context>& out) {
  return contexts.create(out);
}

std::shared_ptr<play_context> zorvi_gctx::current_play_context() { return contexts.current(); }

int zorvi_gctx::handle_command(std::vector<std::string>& tokens, std::ostringstream& out) {
  return handle_engine_command(current_play_context(), tokens, out);
}

void zorvi_gctx::clear_play_contexts() { contexts.clear(); }

int zorvi_gctx::find_play_context(std::shared_ptr<play_context>& out, uint64_t id, bool create) {
  return contexts.find(out, id, create);
}

int zorvi_gctx::remove_play_context(std::shared_ptr<play_context>& ctx) {
  return contexts.remove(ctx);
}

boost::asio::io_context& zorvi_gctx::get_io_service() { return *mpms.get_io_service(0); }

}  // namespace zorvi
