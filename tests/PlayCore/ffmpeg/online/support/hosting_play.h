#pragma once
// A play for the online sources' tests. It takes the source a test made as
// the source of the next location it opens (where the engine's factory
// would make one; the factory's after that) and becomes its host, and it can reopen its source as its
// demux thread does after a stream-type switch or a new location.
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/ffmpeg/source/source.h"
#include "commons/log_manager.h"
#include "commons/singleton.h"

#include <memory>
#include <string>

namespace velor_test {

class hosting_play : public zorvi::play_context {
 public:
  // The source the next location opened gets.
  void give(std::shared_ptr<zorvi::source> next) { next_ = std::move(next); }

  // The demux thread's open of the reader source: made current, asked to
  // open (its timer ticks on elsewhere); the open's result.
  int open_reader(int limit_ms) {
    std::shared_ptr<zorvi::source> reader;
    if (get_reader_source(reader) != 0) return -1;
    set_current_source(reader);
    auto request = std::make_shared<zorvi::source_async_open_ctx>();
    request->url = url();
    return reader->open(request, limit_ms);
  }
  // Its reopen: the demuxer closes its source first.
  int reopen_reader(int limit_ms) {
    if (std::shared_ptr<zorvi::source> current = current_source()) {
      auto close = std::make_shared<zorvi::source_async_close_ctx>();
      current->close(close, 1);
    }
    return open_reader(limit_ms);
  }

 protected:
  std::shared_ptr<zorvi::source> make_source(const std::string& url) override {
    std::shared_ptr<zorvi::source> made = std::move(next_);
    next_.reset();
    if (!made) return zorvi::play_context::make_source(url);
    made->set_url(url);
    return made;
  }

 private:
  std::shared_ptr<zorvi::source> next_;
};

// The engine's status lines ("ID_...") written while it lives.
class status_lines {
 public:
  status_lines() : log_(*qel::common::Singleton<qel::common::Log_Manager>::instance()) {
    targets_ = log_.targets;
    mask_ = log_.level_mask;
    prefix_ = log_.prefix_flags;
    log_.targets = qel::common::LOG_MEMORY;
    log_.level_mask = qel::common::LM_STATUS;
    log_.prefix_flags = 0;
    start_ = log_.memory_text().size();
  }
  ~status_lines() {
    log_.targets = targets_;
    log_.level_mask = mask_;
    log_.prefix_flags = prefix_;
  }
  status_lines(const status_lines&) = delete;
  status_lines& operator=(const status_lines&) = delete;

  std::string text() {
    const std::string& all = log_.memory_text();
    return all.size() > start_ ? all.substr(start_) : std::string();
  }
  bool has(const std::string& part) { return text().find(part) != std::string::npos; }

 private:
  qel::common::Log_Manager& log_;
  uint32_t targets_, mask_, prefix_;
  size_t start_ = 0;
};

}  // namespace velor_test
