// A window's handler may run long (opening a handed-over folder scans it,
// its progress dialog spinning an event loop of its own): the later start
// still learns what the window did, because the window says at once that it
// took the record and answers once it is handled.
#include "app/messages/copy_data_receiver.h"
#include "services/single_instance.h"
#include "tests/app/support/qt_app.h"
#include "tests/support/scoped_runtime_folder.h"
#include "tests/support/temp_folder.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono;

TEST(CopyDataReceiver, AHandlingLongerThanTheTakingTimeOutIsStillAnsweredWithItsResult) {
  velor_test::qt_core_app();
  velor_test::Temp_Folder dir;
  velor_test::Scoped_Runtime_Folder runtime(dir.path());
  velor::CopyDataReceiver receiver;
  int handled = 0;
  std::string seen;
  constexpr int handling_ms = kHandOverTimeoutMs + 700;
  ASSERT_TRUE(receiver.Open("title", [&](const platform::copy_data_struct& record) -> uint8_t {
    ++handled;
    seen.assign(static_cast<const char*>(record.bytes), record.size);
    QEventLoop scan;  // as the folder's progress dialog does
    QTimer::singleShot(handling_ms, Qt::PreciseTimer, &scan, &QEventLoop::quit);
    scan.exec();
    return hand_over_opened;
  }));
  const auto windows = platform::find_top_level_windows("title");
  ASSERT_EQ(windows.size(), 1u);

  std::atomic<bool> done{false};
  platform::copy_data_result result = platform::copy_data_result::gone;
  uint8_t answer = 0;
  const auto start = steady_clock::now();
  std::thread sender([&] {
    result = platform::send_copy_data(windows[0], COPYDATA_COMMAND_LINE, "/media", 6, kHandOverTimeoutMs, &answer,
                                      kHandOverResultTimeoutMs);
    done = true;
  });
  while (!done && steady_clock::now() - start < seconds(20))
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  sender.join();
  EXPECT_EQ(result, platform::copy_data_result::delivered);
  EXPECT_EQ(answer, hand_over_opened);
  EXPECT_GT(duration_cast<milliseconds>(steady_clock::now() - start).count(), kHandOverTimeoutMs)
      << "the sender waited past its time-out for the taking";
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(seen, "/media");
}

}  // namespace
