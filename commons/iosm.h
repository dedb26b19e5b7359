#pragma once
// A pool of Boost.Asio I/O services and the worker threads that run them,
// handed out round-robin to the code that starts asynchronous work.
#include "commons/module.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/thread/thread.hpp>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

namespace zvcommon {

class iosm : public qel::common::Module {
 public:
  using io_service = boost::asio::io_context;
  using work = boost::asio::executor_work_guard<io_service::executor_type>;

  // Constructor flag: the pool writes its own log lines.
  static constexpr unsigned flag_log = 1;
  // Stop flags.
  static constexpr int stop_join = 1;            // join without limit
  static constexpr int stop_leave_running = 2;   // services finish their queued work
  static constexpr int stop_join_1000ms = 4;     // join with 1000 ms per thread

  explicit iosm(unsigned flags = 0);
  ~iosm() override;

  int fini() override;
  int start() override;
  int stop(int flags) override;
  // Runs the first service on the calling thread until it is stopped.
  int run() override;
  unsigned get_size() override { return sizeof(iosm); }
  // Per-thread CPU times (detail > 0) and a summary line.
  std::ostream& dump(std::ostream& os, int detail) override;

  // Builds min(max(threads, 1), services) services. Only in state FINISHED
  // (else -1); -1 and still FINISHED when a service cannot be made (no
  // descriptor left for its event queue).
  virtual int init(int threads, int reserved_count, int services, const char* name);
  // Joins every worker; timeout_ms < 0 waits for ever, else that long per thread.
  virtual int join_threads(int timeout_ms);
  // The body of each worker thread; it uses the pool only while it begins.
  virtual void thread_main(io_service* service);
  // The next service in turn; null when there is none.
  virtual io_service* get_io_service();
  virtual int get_io_service(io_service** out);

  // The service at that index; null when out of range.
  io_service* get_io_service(int index);
  size_t service_count_now();
  size_t thread_count_now();

 private:
  void build_services_locked();
  void log(unsigned level, const char* format, ...) __attribute__((format(printf, 3, 4)));

  std::vector<std::shared_ptr<io_service>> services;
  std::vector<std::shared_ptr<work>> works;
  std::vector<std::shared_ptr<boost::thread>> threads;
  unsigned next = 0;
  int thread_count = 0;
  int reserved_count = 0;
  int service_count = 0;
  const unsigned flags;
  std::recursive_mutex lock;
  // Kernel thread id of each worker, recorded when it begins.
  std::map<boost::thread::id, long> thread_ids;
  // Workers that have begun; start() returns only when all it made have, so
  // no worker touches the pool after a stop without join or its destruction.
  int begun = 0;
  std::condition_variable_any begun_changed;
};

}  // namespace zvcommon
