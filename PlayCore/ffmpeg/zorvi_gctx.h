#pragma once
// The engine's root object: brings the engine modules up and down in order,
// routes FFmpeg's log into the logger, owns the "mpm_main" I/O-service pool
// whose 500 ms timer drives every play context's timer step, keeps the play
// contexts by id, and runs the message loop of the thread that plays.
#include "PlayCore/ffmpeg/core/play_context_map.h"
#include "commons/iosm.h"
#include "commons/module.h"
#include "commons/singleton.h"

#include <boost/asio/deadline_timer.hpp>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zorvi {

class config;
class log_manager;
class play_context;

class zorvi_gctx : public qel::common::Module, public qel::common::Singleton<zorvi_gctx> {
 public:
  // Works with the process's configuration and log module.
  zorvi_gctx();
  // Works with the given ones and makes play contexts with `make` (tests).
  zorvi_gctx(config& cfg, log_manager& log,
             play_context_map<play_context>::factory make = play_context_map<play_context>::factory());
  ~zorvi_gctx() override;

  // Life cycle; each returns -1 (or a failing module's code) from the wrong
  // state. init hands args to the configuration and the log module; when it
  // fails (no descriptor left for the pool or its timer, say) the engine is
  // FINISHED again and a later init may succeed.
  using qel::common::Module::init;
  virtual int init(std::vector<std::string>& args);
  int start() override;
  // The message loop; from STARTED only. Its result: the quit code, or -1.
  int run() override;
  int stop(int flags) override;
  int fini() override;

  virtual const char* version();
  // The engine's text commands, against the current play context.
  virtual int handle_command(std::vector<std::string>& tokens, std::ostringstream& out);
  // One timer step: every play context's timer operation in id order; with
  // ms > 0 the timer is armed again for ms milliseconds.
  virtual int on_timer(int64_t ms);
  // Runs the calling thread's messages until the quit message (its code) or
  // a failure of the display connection (-1).
  virtual int message_loop();

  int create_play_context(std::shared_ptr<play_context>& out);
  std::shared_ptr<play_context> current_play_context();
  void clear_play_contexts();
  int find_play_context(std::shared_ptr<play_context>& out, uint64_t id, bool create);
  int remove_play_context(std::shared_ptr<play_context>& ctx);

  // The pool's first service: the engine's asynchronous work runs there.
  boost::asio::io_context& get_io_service();
  // The pool itself, handed to the byte sources that work asynchronously.
  zvcommon::iosm* get_io_pool() { return &mpms; }

 private:
  void arm_timer(int64_t ms);
  void undo_init();

  config& cfg_;
  log_manager& log_;
  zvcommon::iosm mpms;
  play_context_map<play_context> contexts;
  std::mutex timer_lock_;  // the timer is used from the play thread and the pool thread
  std::unique_ptr<boost::asio::deadline_timer> timer;
  bool timer_running_ = false;
  bool modules_started_ = false;
};

}  // namespace zorvi

// The process's engine is never destroyed: whatever order the statics were
// made in, the bridge's destructor stops it at exit, and a play thread that a
// stop left behind still finds it. Its pool is joined by that stop.
template <>
struct qel::common::Singleton_Never_Destroyed<zorvi::zorvi_gctx> {
  static constexpr bool value = true;
};
