#include "PlayCore/play_core_model.h"

#include "PlayCore/engine_option_list.h"
#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/core/config_options.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/ffmpeg/output/video_window.h"
#include "PlayCore/ffmpeg/zorvi_gctx.h"
#include "commons/arg_list.h"
#include "commons/module_manager.h"
#include "commons/text_convert.h"
#include "services/catch_exception.h"

static_assert(play_error_window_destroyed == zorvi::play_error_window_destroyed &&
                  play_error_host_gone == zorvi::play_error_host_gone && play_error_timeout == zorvi::play_error_timeout &&
                  play_error_nothing_played == zorvi::play_error_nothing_played &&
                  play_error_no_thread == zorvi::err_no_memory,
              "the bridge names the engine's end codes as they are");
static_assert(play_error_cannot_open == zorvi::compose_open_error(2002) &&
                  play_error_source_failed == zorvi::compose_open_error(7004) &&
                  play_error_not_media == zorvi::compose_open_error(2902) &&
                  play_error_sound_output == zorvi::compose_audio_error(0),
              "the bridge names the engine's open and sound-output failures as they are");
static_assert(int{kSeekRelative} == int{zorvi::seek_relative} && int{kSeekToPercent} == int{zorvi::seek_to_percent} &&
                  int{kSeekToPosition} == int{zorvi::seek_to_position},
              "the bridge hands the seek kind to the engine as it is");

#include "platform/debug/debug_output.h"
#include "platform/sync/event.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

#include <atomic>
#include <algorithm>
#include <chrono>
#include <vector>
#include "platform/crash/crash_dispatcher.h"

// What one play thread works with. The thread holds it by shared pointer, so
// a thread that is left behind after the stop time-out still finds it.
struct play_job {
  uint32_t serial = 0;
  std::wstring location;
  int volume = 50;
  bool mute = false;
  platform::window_id main_window = 0;
  platform::window_id video_host = 0;

  std::atomic<bool> notify{true};
  std::atomic<bool> stop_requested{false};
  // Manual reset: set once the thread no longer touches the engine's shared
  // state (its message loop has ended, or it never ran), then when it ends.
  platform::event left_engine{true, false};
  platform::event done{true, false};
  // Set by Stop: how long a later play waits for this one to leave the engine.
  std::chrono::steady_clock::time_point give_up_at;
  // The plays stopped before this one whose threads may still be in the engine.
  std::vector<std::shared_ptr<play_job>> predecessors;

  std::mutex mutex;
  bool has_queue = false;
  std::thread::id thread_id;
};

namespace {

constexpr unsigned stop_wait_ms = 3000;

// The module manager is set up on the first play only.
std::once_flag module_manager_once;

// Waits until `before` has left the engine or its time is up; false when
// `job` itself was stopped meanwhile.
bool wait_for_predecessor(play_job& before, const play_job& job) {
  while (!before.left_engine.is_set()) {
    if (job.stop_requested) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(before.give_up_at -
                                                                          std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    before.left_engine.wait_for(std::min(left, std::chrono::milliseconds(20)));
  }
  return true;
}

void forget_ended(std::vector<std::shared_ptr<play_job>>& jobs) {
  jobs.erase(std::remove_if(jobs.begin(), jobs.end(), [](const std::shared_ptr<play_job>& j) { return j->done.is_set(); }),
             jobs.end());
}

void post_finished(const play_job& job, int code) {
  if (code != play_ended) {
    const play_end_code* row = play_end_code_of(code);
    PLATFORM_DEBUGF("play %u ends with %d: %s", job.serial, code, row ? row->meaning : "an unknown code");
  }
  if (job.main_window && job.notify)
    platform::post_message(job.main_window, WM_PLAY_FINISHED, static_cast<uintptr_t>(static_cast<uint32_t>(code)),
                           static_cast<intptr_t>(job.serial));
}

}  // namespace

CVLPlayCoreModel& CVLPlayCoreModel::instance() {
  static CVLPlayCoreModel model;
  return model;
}

// The engine installs the services' crash reporter while it runs.
CVLPlayCoreModel::CVLPlayCoreModel() { platform::set_crash_reporter(zorvi::engine_crash_reporter()); }

CVLPlayCoreModel::~CVLPlayCoreModel() {
  // A play still running here was never asked to stop (the process ends
  // without RequestStop): ask it, rather than wait out the stop time for it.
  if (job_) Stop();
  WaitForStoppedPlays();
  // The engine is stopped here only when it ran and RequestStop did not stop it already.
  if (engine_used_ && !engine_finished_) {
    zorvi::zorvi_gctx* g = zorvi::zorvi_gctx::instance();
    g->stop(0);
    g->fini();
  }
}

int CVLPlayCoreModel::SetHostWindows(platform::window_id main_window, platform::window_id video_host) {
  main_window_ = main_window;
  video_host_ = video_host;
  return 1;
}

bool CVLPlayCoreModel::Play(const std::wstring& location, int volume, bool mute) {
  if (job_) Stop();
  location_ = location;
  volume_ = volume;
  mute_ = mute;

  auto job = std::make_shared<play_job>();
  job->serial = ++serial_;
  job->location = location;
  job->volume = volume;
  job->mute = mute;
  job->main_window = main_window_;
  job->video_host = video_host_;
  job->predecessors = stopped_;
  try {
    // Never joined: it holds what it uses, and its events tell its end.
    std::thread(PlayThreadProc, job).detach();
  } catch (const std::system_error&) {
    return false;
  }
  job_ = job;
  engine_used_ = true;
  return true;
}

void CVLPlayCoreModel::PlayThreadProc(std::shared_ptr<play_job> job) {
  if (!job) return;
  platform::install_thread_alt_stack();
  // First of all: the queue Stop posts its quit message to.
  platform::ensure_message_queue();
  {
    std::lock_guard<std::mutex> guard(job->mutex);
    job->thread_id = std::this_thread::get_id();
    job->has_queue = true;
  }
  // The engine's process-wide state (configuration, global context, the map
  // of play contexts) is one play's at a time.
  bool go = true;
  for (const std::shared_ptr<play_job>& before : job->predecessors) go = go && wait_for_predecessor(*before, *job);
  job->predecessors.clear();
  // The last guard of the play: an exception that no part of the play
  // handled ends the play with the set-up error (its context stops its
  // threads as it goes), never the process.
  if (go) {
    try {
      PlayVideoInThread(*job);
    } catch (const std::exception& e) {
      PLATFORM_DEBUGF("play thread: %s", e.what());
      post_finished(*job, play_error_video_window);
    }
  }
  job->left_engine.set();
  job->done.set();
}

// The configuration and the option cursor are the process's, and so is the
// map of play contexts: one play thread at a time sets a play up, and a
// thread whose play was stopped meanwhile (one the stop left behind after
// its time-out) touches none of them. The new context copies the settings.
bool CVLPlayCoreModel::SetUpPlay(play_job& job, std::shared_ptr<zorvi::play_context>& ctx,
                                 std::vector<std::string>& locations) {
  static std::mutex setup_lock;
  std::lock_guard<std::mutex> guard(setup_lock);
  if (job.stop_requested) return false;
  zorvi::config& cfg = *zorvi::config::instance();
  std::string location;
  if (qel::utils::wstring_to_utf8(job.location, &location) != 0) {
    post_finished(job, play_error_bad_location);
    return false;
  }
  qel::common::Arg_Vector args(velor::engine_option_args(job.main_window, job.volume, job.mute, location));
  if (zorvi::parse_engine_options(cfg, args.argc, args.argv, locations) != 0) {
    post_finished(job, play_error_bad_location);
    return false;
  }

  zorvi::zorvi_gctx* gctx = zorvi::zorvi_gctx::instance();
  // Initialised on the first play, and again after a bridge stopped the
  // engine for good; otherwise only allowed to start again.
  if (gctx->get_state() == qel::common::Module::FINISHED) {
    std::vector<std::string> none;
    // It fails when the process is out of descriptors; it is set up again
    // by the next play.
    if (gctx->init(none) < 0) {
      post_finished(job, play_error_video_window);
      return false;
    }
  } else {
    gctx->set_state(qel::common::Module::INITIALIZED);
  }
  for (std::string& l : locations) l = velor::unquote_location(l);
  locations.erase(std::remove(locations.begin(), locations.end(), std::string()), locations.end());
  // Without a location only an idle engine (waiting for a "loadfile") runs.
  if (locations.empty() && cfg.idle == 0) {
    post_finished(job, play_error_bad_location);
    return false;
  }

  if (job.video_host == 0) {
    cfg.log_targets |= 0x10;
    cfg.console_win = 1;
  }
  gctx->clear_play_contexts();
  if (gctx->create_play_context(ctx) < 0 || !ctx) {
    post_finished(job, play_error_video_window);
    return false;
  }
  if (job.video_host) ctx->host.host_window = job.video_host;
  // The main window takes the status texts also when there is no host.
  ctx->host.main_window = job.main_window;
  if (cfg.preload != 0 && !ctx->user_paused()) {
    ctx->toggle_pause();
    if (cfg.preload == 2) ctx->set_demux_hold(1);
  }
  return true;
}

void CVLPlayCoreModel::PlayVideoInThread(play_job& job) {
  std::call_once(module_manager_once, [] {
    auto* manager = new qel::common::Module_Manager();
    qel::common::Singleton<qel::common::Module_Manager>::set_instance(manager, false);
    qel::common::Module::set_manager(manager);
  });

  // Every way this thread ends posts WM_PLAY_FINISHED with a code (unless a
  // stop asked for silence): a front end never waits for ever.
  std::shared_ptr<zorvi::play_context> ctx;
  std::vector<std::string> locations;
  if (!SetUpPlay(job, ctx, locations)) return;
  const bool advertisement = !locations.empty() && locations.front().compare(0, 7, "duze://") == 0;
  zorvi::zorvi_gctx* gctx = zorvi::zorvi_gctx::instance();

  if (zorvi::create_video_window(*ctx, advertisement ? 1 : 0) < 0) {
    post_finished(job, play_error_video_window);
    return;
  }
  if (!job.stop_requested) {
    ctx->open(locations, 0);
    gctx->start();
    // Without its threads the play ends with their error at once.
    if (ctx->start() == 0 && !job.stop_requested) gctx->run();
  }
  // A stop that came before the window closed: the window goes with the play,
  // before the next play may start (its window class is the process's own:
  // the next play cannot register it while this window lives).
  if (const platform::window_id w = ctx->host.video_window) {
    ctx->host.window_closed = 1;
    platform::destroy_window(w);
  }
  // From here on only this play's own context.
  job.left_engine.set();
  // A play that reached its end is reported at once: the rest of its sound
  // plays out during the stop while the next play sets up, and that play's
  // first sound follows it. Its end code is set by then.
  const bool reached_end = ctx->for_host.end_noted;
  if (reached_end) post_finished(job, ctx->error());
  ctx->stop();
  if (!reached_end) post_finished(job, ctx->error());
}

// The user-interface thread never waits here for the play thread: a play
// stuck in a read that never returns (a FIFO without a writer) would hold the
// window. The thread closes its window, stops its own play context and ends;
// the next play waits for it on its own thread.
int CVLPlayCoreModel::Stop() {
  forget_ended(stopped_);
  std::shared_ptr<play_job> job = std::move(job_);
  std::shared_ptr<zorvi::play_context> ctx = current_context();
  if (job) {
    job->notify = false;
    job->stop_requested = true;
    job->give_up_at = std::chrono::steady_clock::now() + std::chrono::milliseconds(stop_wait_ms);
    // Before its window exists the play thread's loop is ended by a quit
    // message (and the stop flag keeps it from starting); afterwards the
    // window's close message ends it.
    {
      std::lock_guard<std::mutex> guard(job->mutex);
      if (job->has_queue && (!ctx || !ctx->host.video_window))
        platform::post_thread_message(job->thread_id, platform::wm::quit, 0, 0);
    }
    if (const platform::window_id w = ctx ? platform::window_id(ctx->host.video_window) : 0) {
      platform::post_message(w, zorvi::WM_PLAY_VIDEO_CLOSE, 0, 0);
      platform::post_message(w, platform::wm::close, 0, 0);
    }
    stopped_.push_back(std::move(job));
  }
  if (ctx) zorvi::zorvi_gctx::instance()->clear_play_contexts();
  location_.clear();
  volume_ = 50;
  mute_ = false;
  return 1;
}

void CVLPlayCoreModel::WaitForStoppedPlays() {
  for (const std::shared_ptr<play_job>& job : stopped_) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(job->give_up_at - std::chrono::steady_clock::now());
    job->done.wait_for(std::max(std::chrono::milliseconds(0), left));
  }
  forget_ended(stopped_);
}

std::shared_ptr<zorvi::play_context> CVLPlayCoreModel::current_context() const {
  if (!engine_used_) return nullptr;
  return zorvi::zorvi_gctx::instance()->current_play_context();
}

PlayState CVLPlayCoreModel::GetPlayState() {
  if (!job_) return kPlayStateStopped;
  std::shared_ptr<zorvi::play_context> ctx = current_context();
  return ctx && ctx->user_paused() ? kPlayStatePaused : kPlayStatePlaying;
}

int CVLPlayCoreModel::TogglePause() {
  if (std::shared_ptr<zorvi::play_context> ctx = current_context()) ctx->toggle_pause();
  return 1;
}

int CVLPlayCoreModel::Seek(float seconds, int type) {
  if (!job_) return 0;
  if (std::shared_ptr<zorvi::play_context> ctx = current_context()) ctx->seek(seconds, type);
  return 1;
}

int CVLPlayCoreModel::SetVolume(int value, int absolute) {
  if (!job_) return 0;
  if (std::shared_ptr<zorvi::play_context> ctx = current_context()) ctx->set_volume(value, absolute);
  return 1;
}

int CVLPlayCoreModel::SetMute(int value) {
  if (!job_) return 0;
  if (std::shared_ptr<zorvi::play_context> ctx = current_context()) ctx->set_mute(value);
  return 1;
}

void CVLPlayCoreModel::RequestStop() {
  if (!engine_used_ || engine_finished_) return;
  WaitForStoppedPlays();
  if (std::shared_ptr<zorvi::play_context> ctx = current_context()) ctx->stop();
  zorvi::zorvi_gctx* g = zorvi::zorvi_gctx::instance();
  g->stop(0);
  g->fini();
  engine_finished_ = true;
}

void CVLPlayCoreModel::ResizeVideoWindow() {
  std::shared_ptr<zorvi::play_context> ctx = current_context();
  if (!ctx || !video_host_) return;
  platform::window_rect rc;
  const platform::window_id w = ctx->host.video_window;
  if (w && platform::get_client_rect(video_host_, rc)) platform::move_window(w, 0, 0, rc.width(), rc.height());
}

uint32_t CVLPlayCoreModel::PlaySerial() const { return serial_; }
