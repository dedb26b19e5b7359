// Window messages reach a Qt object as events on its thread, in the order of
// the posts; a closed sink takes nothing, and status texts never leak, also
// when the receiver dies with messages still queued.
#include "app/messages/window_message_event.h"
#include "app/messages/window_message_sink.h"
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/play_core_model.h"
#include "platform/window/window.h"
#include "tests/app/support/qt_app.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts up from 1 under a fixed high part, so the first id is 0x005C000000000001 and no two calls
// give the same one. The counter is a plain static: call this from one thread only.
platform::window_id fake_window() {
  static uint32_t next = 0;
  return (platform::window_id{0x5C} << 48) | ++next;
}

// The block comes from malloc and is handed over with the post, so the tests never free it. A
// larger size only pads the block: "ID_ST" with 4096 takes 4096 bytes, 6 of them written.
char* heap_text(const std::string& s, size_t size = 0) {
  char* text = static_cast<char*>(std::malloc(std::max(size, s.size() + 1)));
  std::memcpy(text, s.c_str(), s.size() + 1);
  return text;
}

// Holds its own copy of the text, because Qt deletes a posted event once it is delivered.
struct seen {
  uint32_t id;
  std::string text;
  intptr_t lparam;
  bool on_ui_thread;
};

class recording_window : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != velor::WindowMessageEvent::EventType()) return QObject::event(e);
    auto* m = static_cast<velor::WindowMessageEvent*>(e);
    // A message without text is logged as "", since a std::string cannot be built from null.
    log.push_back({m->id(), m->text() ? m->text() : "", m->lparam(),
                   QThread::currentThread() == QCoreApplication::instance()->thread()});
    return true;
  }
  std::vector<seen> log;
  // Declared last, so it is destroyed first, while the log and the QObject base still exist.
  velor::WindowMessageSink sink;
};

TEST(WindowMessageSink, DeliversInOrderOnTheUiThread) {
  velor_test::qt_core_app();
  recording_window w;
  const platform::window_id id = fake_window();
  ASSERT_TRUE(w.sink.Open(&w, id));
  EXPECT_FALSE(velor::WindowMessageSink().Open(&w, id)) << "a window has one sink";

  std::thread engine([id] {
    for (int i = 0; i < 100; ++i) {
      EXPECT_TRUE(platform::post_message(id, zorvi::WM_PLAY_MEDIA_INFO,
                                         reinterpret_cast<uintptr_t>(heap_text("ID_ST " + std::to_string(i))), 0));
      if (i % 10 == 9) {
        EXPECT_TRUE(platform::post_message(id, 1031, 0, 0));
      }
    }
    EXPECT_TRUE(platform::post_message(id, WM_PLAY_FINISHED, 0, 7));
  });
  // Joined before events are processed, so all 111 messages are queued first: 100 texts, ten 1031
  // and the final one.
  engine.join();
  QCoreApplication::processEvents();

  ASSERT_EQ(w.log.size(), 111u);
  // Runs ahead of i by one for each 1031 passed: text 9 is at index 9, its 1031 at 10, text 10 at
  // 11.
  size_t n = 0;
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(w.log[n].id, zorvi::WM_PLAY_MEDIA_INFO);
    EXPECT_EQ(w.log[n++].text, "ID_ST " + std::to_string(i));
    if (i % 10 == 9) {
      EXPECT_EQ(w.log[n++].id, 1031u);
    }
  }
  EXPECT_EQ(w.log[n].id, WM_PLAY_FINISHED);
  EXPECT_EQ(w.log[n].lparam, 7);
  for (const seen& s : w.log) EXPECT_TRUE(s.on_ui_thread);

  w.sink.Close();
  EXPECT_FALSE(platform::post_message(id, WM_PLAY_FINISHED, 0, 0)) << "a closed window takes nothing";
}

TEST(WindowMessageSink, TextsQueuedForADyingWindowAreFreed) {
  velor_test::qt_core_app();
  constexpr int texts = 2000;
  constexpr size_t text_size = 4096;  // 8 MB in all
  // Blocks of 4096 bytes stay below malloc's default mmap threshold, so uordblks counts them.
  const size_t before = mallinfo2().uordblks;
  {
    recording_window w;
    const platform::window_id id = fake_window();
    ASSERT_TRUE(w.sink.Open(&w, id));
    for (int i = 0; i < texts; ++i)
      ASSERT_TRUE(platform::post_message(id, zorvi::WM_PLAY_MEDIA_INFO,
                                         reinterpret_cast<uintptr_t>(heap_text("ID_ST", text_size)), 0));
  }  // dies with every message still queued
  QCoreApplication::processEvents();
  const size_t after = mallinfo2().uordblks;
  // The 1 MiB allowance absorbs unrelated allocations, yet 256 leaked texts would already use it
  // up.
  EXPECT_LT(after, before + 1024 * 1024) << "grew by " << (after - before) << " bytes";
}

}  // namespace
