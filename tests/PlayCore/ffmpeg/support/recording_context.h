/*
 * Overrides the virtual hooks of the play context so that a test can watch and steer it without a
 * real window. Messages are appended under a mutex and read back as copies, so a test may look
 * while play threads post. The public knobs are read without that mutex, so set them before other
 * threads use the context.
 */
#pragma once
// A play context whose window messages are recorded instead of posted, with
// a fake tick clock and a replaceable source factory.
#include "tests/support/eventually.h"
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/ffmpeg/source/source.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_media {

class recording_context : public zorvi::play_context {
 public:
  // Plays here sound through the clock-paced null sink, whatever other
  // tests left in the environment.
  explicit recording_context(const zorvi::play_settings& settings = zorvi::play_settings())
      : zorvi::play_context(settings) {
    setenv("VELOR_AUDIO_SINK", "null", 1);
  }
  // Stops while this object is still whole; in the base destructor, virtual calls would no longer
  // reach these overrides and the message list would be gone.
  ~recording_context() override { stop(); }

  struct message {
    uint64_t window;
    uint32_t id;
    std::string text;  // WM_PLAY_MEDIA_INFO
    intptr_t lparam;
  };

  std::vector<message> messages() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return messages_;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& m : messages())
      if (m.id == zorvi::WM_PLAY_MEDIA_INFO) out.push_back(m.text);
    return out;
  }
  int close_requests() const {
    int n = 0;
    for (const auto& m : messages()) n += m.id == zorvi::WM_PLAY_VIDEO_CLOSE;
    return n;
  }

  std::function<std::shared_ptr<zorvi::source>(const std::string&)> source_factory;
  uint32_t fake_tick = 1000;
  bool use_fake_tick = false;
  bool host_alive = true;
  int quits = 0;

 protected:
  bool post_message(uint64_t window, uint32_t id, uintptr_t wparam, intptr_t lparam) override {
    // For other message ids wparam is not recorded.
    message m{window, id, {}, lparam};
    if (id == zorvi::WM_PLAY_MEDIA_INFO) {
      // The text is copied before it is freed, so the sender must pass a malloc'd string and not
      // touch it afterwards.
      char* text = reinterpret_cast<char*>(wparam);
      m.text = text;
      std::free(text);  // the receiver frees it
    }
    std::lock_guard<std::mutex> guard(mutex_);
    messages_.push_back(m);
    return true;
  }
  std::shared_ptr<zorvi::source> make_source(const std::string& url) override {
    // With no factory set, the real sources are made.
    return source_factory ? source_factory(url) : zorvi::play_context::make_source(url);
  }
  // The fake clock stands still until the test changes fake_tick.
  uint32_t tick_now() const override { return use_fake_tick ? fake_tick : zorvi::play_context::tick_now(); }
  bool window_exists(uint64_t) const override { return host_alive; }
  void quit_creator_thread() override { ++quits; }

 private:
  mutable std::mutex mutex_;
  std::vector<message> messages_;
};

using velor_test::eventually;

}  // namespace test_media
