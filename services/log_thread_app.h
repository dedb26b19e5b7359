#pragma once
// The player's background worker for everything it tells the maker's web
// services. Its thread first fetches the upgrade configuration, then takes
// items from a locked queue, one per pass with a one-second pause after each:
// area lookups (repeated every ten minutes while the area is unknown), the
// start-up report and play reports. The exit, install and uninstall reports
// run on the caller's thread and need no worker.
//
// Stop ends the thread within about a second even with a request in flight:
// it cancels the request and wakes the pauses, and if the thread has still
// not ended it is left to finish on its own; it holds its state by shared
// pointer, so nothing it touches goes away under it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "services/report_item.h"
#include "services/reports.h"
#include "services/upgrade_strategy.h"

// The thread's pacing; tests shorten it.
struct ReportTiming {
  uint32_t passMs = 1000;          // pause after each pass of the loop
  uint32_t upgradeRetryMs = 5000;  // pause after an empty upgrade answer
  uint32_t areaRetryMs = 600000;   // repeat lookups while the area is unknown
  uint32_t stopWaitMs = 1000;      // how long Stop waits for the thread
  std::function<uint32_t()> tickCount;  // milliseconds, wrapping; the system's tick count when empty
};

namespace report_detail {
struct state;
}

class CLogThreadApp {
 public:
  // The process-wide instance, built on first use.
  static CLogThreadApp& Instance();

  explicit CLogThreadApp(ReportTiming timing = {});
  virtual ~CLogThreadApp();
  CLogThreadApp(const CLogThreadApp&) = delete;
  CLogThreadApp& operator=(const CLogThreadApp&) = delete;

  // Starts the worker once and queues the first area lookup.
  void Start();
  // Ends the worker (see above). Queued items are dropped; later posts are ignored.
  void Stop();
  // Queues an item at the back; the worker finds it at its next pass.
  void PostReport(int32_t type, uint8_t fullScreen, int32_t event, std::string text, int32_t duration,
                  int32_t error);

  // The settings store's texts the reports carry.
  void SetIdentity(const ReportIdentity& identity);

  // The "client_initial" reports and the play report (answers are ignored).
  void ReportStartup();
  void ReportExit();
  // The exit report within `limitMs`: a server that drips its answer would
  // otherwise hold the exit for minutes. Cancelled when late; true when it
  // ended by itself.
  bool ReportExit(uint32_t limitMs);
  void ReportInstall();
  void ReportUninstall();
  void ReportPlay(const ReportItem& item);
  // Fetches the upgrade configuration (up to four tries) into the strategy list.
  void CheckUpgrade();
  // Looks the user's area up; a failed lookup keeps the area as it was.
  void QueryArea();

  // The strategies found, in document order: all of them or none, never part.
  std::vector<UpgradeStrategy> Strategies() const;
  // The area code of the last successful lookup; below 1 while unknown.
  int32_t Area() const;

 private:
  std::shared_ptr<report_detail::state> state_;
  std::thread thread_;
};
