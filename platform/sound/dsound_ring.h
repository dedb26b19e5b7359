#pragma once
// A secondary DirectSound buffer: a looping ring of bytes that a pump thread
// hands, from the play cursor on, to a sound sink.
//
// Unlike DirectSound, the ring never hands the sink sound that was not
// written since it last played: when the writer falls behind, the cursor
// waits at the end of what was written (where DirectSound would play the old
// sound again), and after the end of a stream nothing but what was written
// follows it. Stop pauses the sink at once, keeping what it holds, so that
// Play goes on without a gap.
//
// A sink whose device stops answering gives way to a silent one at the
// clock's pace, so the cursor goes on (the status says the buffer is lost);
// meanwhile a sink of the same kind is opened again and again until its
// device answers, and the sound then goes on there from the cursor. A device
// that did not answer when the buffer was made is stood in for the same way
// from the start.
#include "platform/sound/dsound.h"
#include "platform/sound/sound_sink.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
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

 private:
  // A run is the sound played from one start of the sink: from the ring
  // offset run_start_ on, counted in frames. Paused keeps the run (the sink
  // holds its queue); idle has none.
  enum class run_state { idle, running, paused };

  // Lock order: sink_mutex_, then mutex_. The sink is called only with
  // sink_mutex_ held and mutex_ free, so the writer and the pump never wait
  // for a server behind the ring's own lock.
  //
  // With mutex_ held:
  // Follows the sink to `sink_played` frames of the run; true when a run
  // without looping reached the end of the ring (its sink must stop).
  bool advance(int64_t sink_played);
  uint32_t ring_offset(int64_t run_frames) const;
  // The run position in bytes of ring offset `offset`, counted from the
  // cursor on.
  int64_t run_position_of(uint32_t offset) const;
  void end_run();
  void fire_passed(uint32_t from, uint64_t distance);
  void fire_on_stop();
  // With sink_mutex_ held: the ring lock, after following the sink.
  std::unique_lock<std::mutex> catch_up();
  // With sink_mutex_ held: a sink whose device stopped answering gives way
  // to a silent one at the clock's pace, from the cursor on, so that the
  // cursor (and what follows it) goes on; a sink like the lost one is
  // opened again meanwhile (reconnect).
  void replace_lost_sink();
  // With sink_mutex_ held: the sink is a silent stand-in for device `name`,
  // which is opened again in the background until it answers.
  void stand_in_for(const std::string& name);
  // With sink_mutex_ held: `sink` takes the place of the current one (as a
  // silent stand-in for a lost one, or not), and a run under way goes on in
  // it from the cursor.
  void install_sink(std::unique_ptr<sound_sink> sink, bool stand_in);
  // The reconnecting thread: opens sinks named `name` until one opens (it is
  // installed) or the ring goes.
  void reconnect(const std::string& name);
  // With sink_mutex_ held and `lock` holding mutex_: a new run from the cursor.
  ds_result start_sink_run(std::unique_lock<std::mutex>& lock);
  void feed();
  void pump();
  void wake_pump();

  const uint32_t flags_;
  const wave_format format_;
  const uint32_t size_;
  const uint32_t frame_;
  const int sample_bits_;
  std::vector<uint8_t> ring_;
  std::mutex data_mutex_;  // held from lock to unlock, and while the pump copies

  std::mutex sink_mutex_;
  std::unique_ptr<sound_sink> sink_;
  std::atomic<bool> sink_wakes_{false};  // the sink calls wake_pump when it wants sound

  std::mutex mutex_;
  std::condition_variable wake_;
  bool wake_pending_ = false;
  // The pump's last look found the sink with room for more than was written.
  bool pump_waits_for_sound_ = false;
  run_state state_ = run_state::idle;
  bool looping_ = false;
  // Sound the paused sink holds was written again: the run cannot go on,
  // it starts afresh from the cursor.
  bool dirty_ = false;
  uint32_t run_start_ = 0;   // ring offset where the run (or the next one) begins
  int64_t run_played_ = 0;   // frames of the run that have been played
  int64_t run_handed_ = 0;   // frames of the run handed to the sink
  int64_t run_written_ = 0;  // frames of the run written since they last played
  int32_t volume_ = 0;
  double gain_ = 1.0;
  // The sink applies gain_ itself (to what it holds as well), so a change
  // is heard at once; else the pump scales what it hands over.
  bool sink_gains_ = false;
  std::vector<dsound_position_notify> notify_;
  bool quit_ = false;
  bool standing_in_ = false;  // the sink is a silent stand-in for a lost one

  std::vector<uint8_t> scratch_;  // the pump's
  std::thread pump_thread_;

  // Started under sink_mutex_; its open ends at once when the ring goes, and
  // its pause between opens (under mutex_) with quit_.
  std::thread reconnect_thread_;
  std::condition_variable reconnect_wake_;
  const std::shared_ptr<open_stopper> reconnect_stopper_ = std::make_shared<open_stopper>();
};

}  // namespace platform
