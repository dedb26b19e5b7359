#pragma once
// A secondary DirectSound buffer: a looping ring of bytes that a pump thread
// hands, block by block from the play cursor, to a sound sink.
#include "platform/sound/dsound.h"
#include "platform/sound/sound_sink.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

class dsound_ring : public dsound_buffer, public dsound_notify,
                    public std::enable_shared_from_this<dsound_ring> {
 public:
  // Opens the sink for the format: dserr_invalidparam or dserr_badformat for
  // a description the ring cannot take, dserr_nodriver when no sink opens.
  static ds_result create(const dsound_buffer_desc& desc, std::shared_ptr<dsound_ring>& out);
  dsound_ring(const dsound_buffer_desc& desc, std::unique_ptr<sound_sink> sink);
  ~dsound_ring() override;

  ds_result get_caps(dsound_caps& caps) override;
  ds_result set_format(const wave_format&) override { return dserr_invalidcall; }
  ds_result get_format(wave_format& format) override;
  ds_result lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* bytes1, void** region2,
                 uint32_t* bytes2) override;
  ds_result unlock(void* region1, uint32_t bytes1, void* region2, uint32_t bytes2) override;
  ds_result restore() override { return ds_ok; }
  ds_result play(uint32_t reserved1, uint32_t priority, uint32_t flags) override;
  ds_result stop() override;
  ds_result get_status(uint32_t& status) override;
  ds_result get_current_position(uint32_t* play_cursor, uint32_t* write_cursor) override;
  ds_result set_current_position(uint32_t offset) override;
  ds_result set_volume(int32_t volume) override;
  ds_result get_volume(int32_t& volume) override;
  std::shared_ptr<dsound_notify> query_notify() override { return shared_from_this(); }

  ds_result set_notification_positions(const std::vector<dsound_position_notify>& positions) override;

  const char* sink_name() const { return sink_->name(); }

 private:
  // The life of a run (one Play to the sink). A Stop first only freezes the
  // reported cursor while the sink plays on for a moment, so that a Play that
  // follows at once goes on without a gap; then the sink is paused.
  enum class run_state { idle, running, stopping, paused };

  // All below run with mutex_ held.
  void advance();
  uint32_t run_cursor() const;
  uint32_t play_cursor() const;
  ds_result start_run(bool looping);
  void drop_run();
  void settle_stop();
  bool resume_run(bool looping);
  void fire_passed(uint32_t from, uint64_t distance);
  void fire_on_stop();
  void pump();

  const uint32_t flags_;
  const wave_format format_;
  const uint32_t size_;
  const uint32_t frame_;
  const int sample_bits_;
  std::vector<uint8_t> ring_;
  std::mutex data_mutex_;  // held from lock to unlock, and while the pump copies

  std::mutex mutex_;
  std::condition_variable wake_;
  std::unique_ptr<sound_sink> sink_;
  run_state state_ = run_state::idle;
  // Sound the sink holds was written again while stopped: the run cannot
  // go on, it starts afresh from the cursor.
  bool dirty_ = false;
  std::chrono::steady_clock::time_point stop_time_;
  int64_t stop_frames_ = 0;  // frames of the run played when Stop came
  bool looping_ = false;
  uint32_t position_ = 0;    // play cursor while stopped
  uint32_t run_start_ = 0;   // ring offset where the current run began
  int64_t run_played_ = 0;   // frames of the run that have been played
  int64_t run_handed_ = 0;   // frames of the run handed to the sink
  uint64_t run_id_ = 0;
  int32_t volume_ = 0;
  double gain_ = 1.0;
  std::vector<dsound_position_notify> notify_;
  std::vector<uint8_t> scratch_;
  bool quit_ = false;
  std::thread pump_thread_;
};

}  // namespace platform
