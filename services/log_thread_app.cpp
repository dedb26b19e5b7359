/*
 * Runs reports and lookups from a queue on one worker thread, and offers the same operations as
 * direct calls that block the caller. Posted items pass through the locked queue of the shared
 * state to the worker's loop, which picks a function by item type; that function builds a URL and
 * issues a GET. Results come back through the same state, the area as an atomic and the strategies
 * under the mutex. Start launches the worker at most once, and after Stop neither Start nor a post
 * has any effect.
 */
#include "services/log_thread_app.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <future>
#include <mutex>
#include <optional>

#include "commons/service_config.h"
#include "platform/inet/inet_request.h"
#include "platform/time/clock.h"
#include "services/area_answer.h"
#include "services/http_req_client.h"

namespace report_detail {

using cancel_ptr = std::shared_ptr<platform::inet_cancel>;

// Everything the worker touches; it holds a reference of its own, so an
// abandoned worker outlives the object safely.
struct state {
  explicit state(ReportTiming t) : timing(std::move(t)) {}

  const ReportTiming timing;
  // Guards the queue, accepting, started, finished, the strategies and the identity. The atomics
  // running and area are read without it.
  mutable std::mutex mutex;
  std::condition_variable wake;  // pauses end on Stop; Stop waits here for the end
  std::deque<ReportItem> queue;
  bool accepting = true;  // until Stop
  bool started = false;
  bool finished = false;  // the worker has returned
  std::vector<UpgradeStrategy> strategies;
  ReportIdentity identity;

  std::atomic<bool> running{true};
  std::atomic<int32_t> area{0};
  uint32_t lastAreaRetry = 0;  // the worker's own
  const cancel_ptr cancel = std::make_shared<platform::inet_cancel>();

  uint32_t now() const { return timing.tickCount ? timing.tickCount() : platform::tick_count(); }

  // Waits `ms` unless the worker is being stopped; false when it is.
  bool pause(uint32_t ms) {
    std::unique_lock<std::mutex> lock(mutex);
    // wait_for returns the predicate's last value, true when stopping, hence the negation. The
    // predicate also sends the wait back to sleep after a spurious wake-up.
    return !wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !running; });
  }

  void push(ReportItem item) {
    std::lock_guard<std::mutex> lock(mutex);
    // No notify is needed: the worker polls the queue once per pass, so a new item waits until the
    // current pause has run out.
    if (accepting) queue.push_back(std::move(item));
  }

  std::optional<ReportItem> take() {
    std::lock_guard<std::mutex> lock(mutex);
    if (queue.empty()) return std::nullopt;
    ReportItem item = std::move(queue.front());
    queue.pop_front();
    return item;
  }

  // Returns a copy, so that a query can be built and sent without holding the mutex during network
  // traffic.
  ReportIdentity id() const {
    std::lock_guard<std::mutex> lock(mutex);
    return identity;
  }
};

namespace {

void send_report(const std::string& url, const cancel_ptr& cancel) {
  if (url.empty()) return;  // too long to send
  std::string answer;
  // Both the answer and the error code are dropped, so a report that fails is not sent again.
  CHttpReqClient(cancel).HttpGet(url, answer, 1024);
}

void client_initial(const state& s, const char* logType, const cancel_ptr& cancel) {
  send_report(ReportUrl(StatisticsEndpoint("/client_initial"),
                        ClientInitialQuery(s.id(), MachineFacts::Read(), logType)),
              cancel);
}

void report_play(const state& s, const ReportItem& item, const cancel_ptr& cancel) {
  send_report(ReportUrl(StatisticsEndpoint("/pclumaro_vvlog"),
                        PlayReportQuery(s.id(), MachineFacts::Read(), s.area, item)),
              cancel);
}

void query_area(state& s, const cancel_ptr& cancel) {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  const int r = std::rand() % 1000;
  const std::string url = "http://" + qel::utils::service_value("area_host") + "/location?rand=" + std::to_string(r);
  std::string answer;
  CHttpReqClient(cancel).HttpGet(url, answer, 1024);
  int32_t area = 0;
  // Parsing into a local keeps the shared area intact when the answer is no use. The error code is
  // not consulted; the text alone decides.
  if (!answer.empty() && ParseAreaAnswer(answer, area)) s.area = area;
}

void check_upgrade(state& s, const cancel_ptr& cancel) {
  const std::string url = "http://" + qel::utils::service_value("upgrade_host") + "/onlineconfig/lumaro-upgrade";
  CHttpReqClient client(cancel);
  std::string answer;
  // An empty text, not an error code, causes another try. The pause also follows the last try, so
  // with the default timing four empty answers cost 4 x 5000 ms, or 20 seconds of pauses.
  for (int attempt = 0; attempt < 4 && answer.empty(); ++attempt) {
    client.HttpGet(url, answer, 2048);
    if (answer.empty() && !s.pause(s.timing.upgradeRetryMs)) return;
  }
  if (answer.empty() || !s.running) return;  // a stop may have cut the answer
  // Parse before taking the lock: id() locks the same non-recursive mutex, so calling it with the
  // lock held would deadlock. It also keeps readers waiting only for a move.
  std::vector<UpgradeStrategy> found = ParseUpgradeStrategies(answer, s.id().ver);
  std::lock_guard<std::mutex> lock(s.mutex);
  s.strategies = std::move(found);  // all at once: readers see all or none
}

void run(const std::shared_ptr<state>& s) {
  // Runs before the loop, so items posted meanwhile stay queued until the check has succeeded,
  // given up or been stopped.
  check_upgrade(*s, s->cancel);
  while (s->running) {
    if (const auto item = s->take()) {
      switch (item->type) {
        case 0: query_area(*s, s->cancel); break;
        case 1: report_play(*s, *item, s->cancel); break;
        case 2: client_initial(*s, kLogTypeStartup, s->cancel); break;
        default: break;  // unknown work is dropped
      }
    }
    // The result can be ignored because the loop condition tests running itself. On a stop the
    // rest of this pass is harmless, as push refuses items once accepting is false.
    s->pause(s->timing.passMs);
    const uint32_t now = s->now();
    // The unsigned difference stays right when the tick count wraps: a last retry at 4294967000
    // and a present count of 704 give 1000 ms.
    if (s->area < 1 && uint32_t(now - s->lastAreaRetry) > s->timing.areaRetryMs) {
      s->lastAreaRetry = now;
      s->push(ReportItem());
    }
  }
  // Setting finished under the mutex and then notifying lets Stop, which waits on the same
  // condition as the pauses, see the end without missing it.
  std::lock_guard<std::mutex> lock(s->mutex);
  s->finished = true;
  s->wake.notify_all();
}

}  // namespace
}  // namespace report_detail

CLogThreadApp& CLogThreadApp::Instance() {
  static CLogThreadApp instance;
  return instance;
}

CLogThreadApp::CLogThreadApp(ReportTiming timing)
    : state_(std::make_shared<report_detail::state>(std::move(timing))) {
  // Set up before this object is complete, the transfer library clears its
  // state at the process's exit after this object's end has stopped the
  // report thread: what the library kept for that thread goes with it.
  platform::inet_global_init();
}

CLogThreadApp::~CLogThreadApp() { Stop(); }

void CLogThreadApp::Start() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->started || !state_->accepting) return;
    // Test and set happen under one lock, so two concurrent calls cannot both launch a thread.
    state_->started = true;
  }
  thread_ = std::thread(report_detail::run, state_);
  state_->push(ReportItem());  // the first area lookup follows the upgrade check
}

void CLogThreadApp::Stop() {
  report_detail::state& s = *state_;
  // Must be false before the notify below, or a woken pause would find its predicate unmet and
  // sleep on.
  s.running = false;
  {
    // Taking the mutex also closes a gap: a pause that has just seen running as true holds it
    // until it sleeps, so the later notify cannot fall between its test and its sleep.
    std::lock_guard<std::mutex> lock(s.mutex);
    s.accepting = false;
    s.queue.clear();
  }
  // The worker may be inside a transfer or inside a pause; the cancel is for the first and the
  // notify for the second.
  s.cancel->cancel();
  s.wake.notify_all();
  // Not joinable when the worker was never started or an earlier Stop dealt with it, which lets
  // the destructor call Stop again.
  if (!thread_.joinable()) return;
  std::unique_lock<std::mutex> lock(s.mutex);
  const bool ended =
      s.wake.wait_for(lock, std::chrono::milliseconds(s.timing.stopWaitMs), [&s] { return s.finished; });
  lock.unlock();
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();  // it ends on its own; the state it holds stays alive
  }
}

void CLogThreadApp::PostReport(int32_t type, uint8_t fullScreen, int32_t event, std::string text, int32_t duration,
                               int32_t error) {
  ReportItem item;
  item.type = type;
  item.fullScreen = fullScreen;
  item.event = event;
  item.text = std::move(text);
  item.duration = duration;
  item.error = error;
  state_->push(std::move(item));
}

void CLogThreadApp::SetIdentity(const ReportIdentity& identity) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->identity = identity;
}

void CLogThreadApp::ReportStartup() { report_detail::client_initial(*state_, kLogTypeStartup, nullptr); }
void CLogThreadApp::ReportExit() { report_detail::client_initial(*state_, kLogTypeExit, nullptr); }
bool CLogThreadApp::ReportExit(uint32_t limitMs) {
  const auto cancel = std::make_shared<platform::inet_cancel>();
  std::promise<void> sent;
  std::future<void> done = sent.get_future();
  // The request runs on a helper thread so that the wait can have a limit. The helper owns the
  // promise, and the lambda is mutable because set_value changes it.
  std::thread sender([s = state_, cancel, sent = std::move(sent)]() mutable {
    report_detail::client_initial(*s, kLogTypeExit, cancel);
    sent.set_value();
  });
  const bool inTime = done.wait_for(std::chrono::milliseconds(limitMs)) == std::future_status::ready;
  if (!inTime) cancel->cancel();  // the request ends at once
  // Joined in both cases, so no helper outlives the call. The cancel has to come first when late,
  // or this join would wait for the slow server.
  sender.join();
  return inTime;
}
void CLogThreadApp::ReportInstall() { report_detail::client_initial(*state_, kLogTypeInstall, nullptr); }
void CLogThreadApp::ReportUninstall() { report_detail::client_initial(*state_, kLogTypeUninstall, nullptr); }
void CLogThreadApp::ReportPlay(const ReportItem& item) { report_detail::report_play(*state_, item, nullptr); }
void CLogThreadApp::CheckUpgrade() { report_detail::check_upgrade(*state_, nullptr); }
void CLogThreadApp::QueryArea() { report_detail::query_area(*state_, nullptr); }

std::vector<UpgradeStrategy> CLogThreadApp::Strategies() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->strategies;
}

int32_t CLogThreadApp::Area() const { return state_->area; }
