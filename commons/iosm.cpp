/*
 * Runs a set of Asio services on worker threads and gives the services out in turn to callers. A
 * pool goes through init, start, stop and fini, each of which looks at the state the earlier call
 * left. Workers are tied to one service for life, and the work guards keep those services running
 * while idle. The lists of services, guards and threads share one recursive lock, which is let go
 * before threads are joined, because a worker may need it to begin or finish.
 */
#include "commons/iosm.h"

#include "commons/log_manager.h"
#include "commons/singleton.h"
#include "commons/system_helpers.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <sstream>
#include "platform/crash/crash_dispatcher.h"

namespace zvcommon {

using Log = qel::common::Log_Manager;

iosm::iosm(unsigned flags) : flags(flags) {}

iosm::~iosm() {
  // A pool destroyed while running: its workers must not outlive it running
  // this object's services unattended.
  std::vector<std::shared_ptr<boost::thread>> running;
  {
    std::lock_guard<std::recursive_mutex> guard(lock);
    works.clear();
    for (auto& service : services) service->stop();
    running = threads;
  }
  // Waiting is done on a copy with the lock released, so a handler that calls back into the pool
  // can still finish.
  for (auto& thread : running) {
    if (thread->joinable() && !thread->try_join_for(boost::chrono::milliseconds(1000)))
      thread->detach();
  }
}

void iosm::log(unsigned level, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  // Text beyond 1023 characters is cut. The result is passed on through "%s" so that a percent
  // sign in it is not read as a format again.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  qel::common::Singleton<Log>::instance()->log(level, "%s", text);
}

// Only tops the list up, so the call from start() adds nothing after a complete init(). With 4
// threads and 2 services it builds 2; with 0 threads and 3 services it builds 1. The caller holds
// the lock.
void iosm::build_services_locked() {
  const int target = std::min(std::max(thread_count, 1), service_count);
  for (int i = static_cast<int>(services.size()); i < target; ++i) {
    auto service = std::make_shared<io_service>(std::max(thread_count, 1));
    // The guard keeps run() from returning while nothing is queued; dropping it lets the service
    // drain and end.
    works.push_back(std::make_shared<work>(service->get_executor()));
    services.push_back(service);
  }
}

int iosm::init(int threads_wanted, int reserved, int services_wanted, const char* pool_name) {
  std::lock_guard<std::recursive_mutex> guard(lock);
  if (get_state() != FINISHED) return -1;
  set_state(INITIALIZING);
  if (pool_name) set_name(pool_name);
  thread_count = threads_wanted;
  reserved_count = reserved;
  service_count = services_wanted;
  next = 0;
  try {
    build_services_locked();
  } catch (const std::exception& e) {
    // A service's event queue needs descriptors: without them the pool is
    // left as it was, to be set up again later.
    log(qel::common::LM_ERROR, "iosm::init(%s): %s\n", get_name(), e.what());
    // A partial set has to go, since the next build counts from what is present. Guards go before
    // services because a guard's destructor still reaches into its service.
    works.clear();
    services.clear();
    set_state(FINISHED);
    return -1;
  }
  set_state(INITIALIZED);
  return 0;
}

int iosm::start() {
  std::unique_lock<std::recursive_mutex> guard(lock);
  if (get_state() != INITIALIZED) return 0;
  set_state(STARTING);
  // Refused only when both counts are below 1. With services but no threads, one service is still
  // built and run() can drive it from the calling thread.
  if (thread_count < 1 && service_count < 1) {
    log(qel::common::LM_ERROR, "iosm::start(%s): error config,%d thread(s) and %d io service(s)\n",
        get_name(), thread_count, service_count);
    return 0;
  }
  next = 0;
  build_services_locked();
  // Must be set before the wait below lets workers take the lock: thread_main() leaves at once
  // unless it finds STARTED.
  set_state(STARTED);
  // Without a service there is nothing for a worker to run.
  size_t bound = 0;
  const int begun_before = begun;
  int made = 0;
  for (int i = static_cast<int>(threads.size()); i < thread_count && !services.empty(); ++i) {
    std::shared_ptr<io_service> service = services[bound];
    // Workers are spread in turn: 5 threads on 2 services are bound to 0, 1, 0, 1, 0.
    bound = (bound + 1) % services.size();
    try {
      // The worker holds its own reference, so its service outlives the pool's lists while run()
      // is active.
      threads.push_back(std::make_shared<boost::thread>([this, service] { thread_main(service.get()); }));
      ++made;
    } catch (const boost::thread_resource_error&) {
      // The pool carries on with the threads it got; `made` counts only those, so the wait cannot
      // hang on one that was not created.
      break;
    }
  }
  // Waiting releases the lock that new workers need in order to count themselves. The difference
  // is used because `begun` is not reset between starts.
  begun_changed.wait(guard, [&] { return begun - begun_before >= made; });
  if (flags & flag_log)
    log(qel::common::LM_DEBUG, "iosm::start(%s): %d thread(s) and %d io service(s) started\n",
        get_name(), static_cast<int>(threads.size()), static_cast<int>(services.size()));
  return 0;
}

void iosm::thread_main(io_service* service) {
  platform::install_thread_alt_stack();
  const long id = qel::utils::current_thread_id();
  qel::utils::set_thread_name(static_cast<unsigned long>(id), get_name());
  bool started;
  {
    std::lock_guard<std::recursive_mutex> guard(lock);
    thread_ids[boost::this_thread::get_id()] = id;
    started = get_state() == STARTED;
    if (flags & flag_log)
      log(qel::common::LM_DEBUG, "iosm::(%s) thread(id = %ld) started\n", get_name(), id);
    // Counted even if this worker is about to leave, since start() waits for its arrival, not for
    // its work.
    ++begun;
    begun_changed.notify_all();
  }
  if (!started || !service) return;
  // Nothing of the pool is touched after this point: a pool that was stopped
  // without a join may already be gone while run() returns.
  try {
    // An exception from a handler ends this worker's run quietly; let out of the thread, it would
    // terminate the process.
    service->run();
  } catch (...) {
  }
}

int iosm::run() {
  std::shared_ptr<io_service> first;
  {
    // The lock covers only the copy of the pointer, as the run below can block for as long as the
    // service lives.
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (services.empty()) return 0;
    first = services.front();
  }
  if (!first) return -1;
  thread_main(first.get());
  return 0;
}

int iosm::stop(int stop_flags) {
  const int state_now = get_state();
  if (state_now == STOPPED || state_now == STOPPING) return 0;
  set_state(STOPPING);
  {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (!threads.empty() && services.empty()) {
      for (auto& thread : threads) {
        thread->interrupt();
        thread->detach();
      }
      threads.clear();
      works.clear();
      services.clear();
      return 0;
    }
  }
  if (flags & flag_log) {
    std::ostringstream statistics;
    // Taken before the workers are ended, because their CPU times are looked up by live thread.
    dump(statistics, 0);
    log(qel::common::LM_DEBUG, "iosm::stop: %s", statistics.str().c_str());
  }
  {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Without guards, each run() returns once its queue is empty. With stop_leave_running that is
    // the only signal given; otherwise stop() also abandons handlers still queued.
    works.clear();
    if (!(stop_flags & stop_leave_running)) {
      for (auto& service : services) service->stop();
      for (auto& thread : threads) thread->interrupt();
    }
  }
  // stop_leave_running joins too: flags 2 wait without limit, flags 6 wait up to 1000 ms per
  // thread.
  if (stop_flags & (stop_join | stop_leave_running | stop_join_1000ms))
    join_threads(stop_flags & stop_join_1000ms ? 1000 : -1);
  {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Lets go of threads that were not joined or outlasted the time limit; for a joined thread it
    // does nothing.
    for (auto& thread : threads) thread->detach();
  }
  set_state(STOPPED);
  return 0;
}

int iosm::join_threads(int timeout_ms) {
  std::vector<std::shared_ptr<boost::thread>> copy;
  {
    std::lock_guard<std::recursive_mutex> guard(lock);
    copy = threads;
  }
  for (auto& thread : copy) {
    // A handler may stop the pool from one of its own workers, which must not wait for itself.
    if (!thread->joinable() || thread->get_id() == boost::this_thread::get_id()) continue;
    if (timeout_ms < 0)
      thread->join();
    else
      thread->try_join_for(boost::chrono::milliseconds(timeout_ms));
  }
  return 0;
}

int iosm::fini() {
  std::lock_guard<std::recursive_mutex> guard(lock);
  if (get_state() != STOPPED) return 0;
  threads.clear();
  works.clear();
  services.clear();
  thread_ids.clear();
  set_state(FINISHED);
  return 0;
}

// The pointer is borrowed: the pool keeps ownership, and fini() drops it. Three services are given
// out as 0, 1, 2, 0.
iosm::io_service* iosm::get_io_service() {
  std::lock_guard<std::recursive_mutex> guard(lock);
  if (services.empty()) return nullptr;
  if (next >= services.size()) next = 0;
  io_service* service = services[next].get();
  next = (next + 1) % services.size();
  return service;
}

// Returns 0 even when there is no service; the caller has to test *out for null.
int iosm::get_io_service(io_service** out) {
  *out = get_io_service();
  return 0;
}

iosm::io_service* iosm::get_io_service(int index) {
  std::lock_guard<std::recursive_mutex> guard(lock);
  return index >= 0 && static_cast<size_t>(index) < services.size() ? services[index].get()
                                                                    : nullptr;
}

size_t iosm::service_count_now() {
  std::lock_guard<std::recursive_mutex> guard(lock);
  return services.size();
}

size_t iosm::thread_count_now() {
  std::lock_guard<std::recursive_mutex> guard(lock);
  return threads.size();
}

std::ostream& iosm::dump(std::ostream& os, int detail) {
  std::lock_guard<std::recursive_mutex> guard(lock);
  uint64_t user_total = 0, kernel_total = 0;
  char line[256];
  for (auto& thread : threads) {
    // A joined or detached thread object no longer has its id, so the lookup fails and the line
    // shows 0 and ERROR.
    const auto found = thread_ids.find(thread->get_id());
    const long id = found == thread_ids.end() ? 0 : found->second;
    uint64_t times[4] = {};
    const bool readable = id > 0 && qel::utils::get_thread_times(id, times) == 1;
    if (readable) {
      kernel_total += times[2];
      user_total += times[3];
    }
    // The totals above are summed at every detail level; only the per-thread lines are optional.
    if (detail <= 0) continue;
    os << "\t" << id;
    if (readable) {
      std::snprintf(line, sizeof line,
                    " total-time=%16s, user-time=%16s,  kernel-time=%16s [microseconds]",
                    std::to_string(times[3] + times[2]).c_str(), std::to_string(times[3]).c_str(),
                    std::to_string(times[2]).c_str());
      os << line;
    } else {
      os << " ERROR";
    }
    os << "\n";
  }
  std::snprintf(line, sizeof line,
                " name=%12s, thread-count=%3d, ios-count=%3d total-time=%16s microseconds",
                get_name(), static_cast<int>(threads.size()), static_cast<int>(services.size()),
                std::to_string(user_total + kernel_total).c_str());
  os << line << "\n";
  return os;
}

}  // namespace zvcommon
