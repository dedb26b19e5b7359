/*
 * Moves sound from a byte ring to a sink and derives the play cursor from the frames the sink
 * reports as played. A writer fills the ring between lock and unlock, unlock extends the count of
 * written frames, and the pump thread copies frames between the handed and written counts into the
 * sink. Calls that depend on the cursor first go through catch_up, which swaps out a lost sink,
 * advances the run and fires passed notifications. Whenever the sink must start over, end_run
 * turns the cursor into the start of the next run, so unplayed sound is handed over again.
 */
#include "platform/sound/dsound_ring.h"

#include "platform/sound/sample_gain.h"

#include <algorithm>
#include <cstring>
#include "platform/crash/crash_dispatcher.h"
#include "platform/debug/debug_output.h"

namespace platform {
namespace {

// How often the pump looks at a sink that does not call for sound, and at
// one that does (in case a call went astray).
const auto kPollPeriod = std::chrono::milliseconds(10);
const auto kWakePeriod = std::chrono::milliseconds(250);
// Stands in the offset field of a notification; it cannot clash with a real offset, since
// kMaxBufferBytes is far below it.
const uint32_t kNotifyOnStop = 0xFFFFFFFFu;  // DSBPN_OFFSETSTOP
const uint32_t kMaxBufferBytes = 0x0FFFFFFF;

// The sink plays the samples as they are; AC-3 over S/PDIF travels as 16-bit
// stereo words.
sound_format sink_format_of(const wave_format& f) {
  sound_format s;
  s.rate = static_cast<int>(f.samples_per_sec);
  s.channels = f.channels;
  s.bits = f.bits_per_sample;
  // The two values give frames of 2 * 16 / 8 = 4 bytes, the block_align that format_is_playable
  // demands for this tag.
  if (f.format_tag == wave_format_dolby_ac3_spdif) {
    s.channels = 2;
    s.bits = 16;
  }
  return s;
}

bool format_is_playable(const wave_format& f) {
  if (f.format_tag != wave_format_pcm && f.format_tag != wave_format_extensible &&
      f.format_tag != wave_format_dolby_ac3_spdif)
    return false;
  // block_align becomes frame_, by which the ring divides throughout, so zero must be stopped
  // here.
  if (f.channels == 0 || f.samples_per_sec == 0 || f.block_align == 0) return false;
  if (f.format_tag == wave_format_dolby_ac3_spdif) return f.block_align == 4;
  int bits = f.bits_per_sample;
  // Samples must be packed: 24-bit stereo needs a block_align of 2 * 24 / 8 = 6, and 8 is refused.
  return (bits == 8 || bits == 16 || bits == 24 || bits == 32) &&
         f.block_align == f.channels * bits / 8;
}

}  // namespace

ds_result dsound_ring::create(const dsound_buffer_desc& desc, std::shared_ptr<dsound_ring>& out) {
  if (!desc.format || desc.buffer_bytes < 4 || desc.buffer_bytes > kMaxBufferBytes) return dserr_invalidparam;
  if (!format_is_playable(*desc.format)) return dserr_badformat;
  opened_sound_sink opened = open_sound_sink(sink_format_of(*desc.format), desc.stopper);
  if (!opened.sink) return dserr_nodriver;
  out = std::make_shared<dsound_ring>(desc, std::move(opened.sink));
  if (!opened.reconnect_to.empty()) {
    PLATFORM_DEBUGF("sound: the %s device does not answer; silent until it answers", opened.reconnect_to.c_str());
    std::lock_guard<std::mutex> sink_lock(out->sink_mutex_);
    out->stand_in_for(opened.reconnect_to);
  }
  return ds_ok;
}

dsound_ring::dsound_ring(const dsound_buffer_desc& desc, std::unique_ptr<sound_sink> sink)
    : flags_(desc.flags),
      format_(*desc.format),
      size_(desc.buffer_bytes),
      frame_(desc.format->block_align),
      sample_bits_(sink_format_of(*desc.format).bits),
      ring_(desc.buffer_bytes, 0),
      sink_(std::move(sink)) {
  // Done in the body, when every member exists, including those declared after pump_thread_: the
  // callback and the new thread may use them at once.
  sink_wakes_ = sink_->set_wakeup([this] { wake_pump(); });
  pump_thread_ = std::thread([this] { pump(); });
}

dsound_ring::~dsound_ring() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under mutex_, so that a thread between testing quit_ and falling asleep cannot miss the
    // notifications that follow.
    quit_ = true;
  }
  wake_.notify_all();
  reconnect_wake_.notify_all();
  // Ends an open under way in the reconnecting thread, which the notification cannot reach.
  reconnect_stopper_->stop();
  // The pump is joined first because its feed can replace a lost sink and so start a new
  // reconnecting thread, which the next join must see.
  pump_thread_.join();
  // Not under sink_mutex_: the reconnecting thread takes it to install a sink.
  if (reconnect_thread_.joinable()) reconnect_thread_.join();
  std::lock_guard<std::mutex> sink_lock(sink_mutex_);
  sink_->set_wakeup(nullptr);  // waits for a wake-up under way
  if (state_ != run_state::idle) sink_->stop();
  sink_->close();
}

ds_result dsound_ring::get_caps(dsound_caps& caps) {
  caps.flags = flags_;
  return ds_ok;
}

ds_result dsound_ring::get_format(wave_format& format) {
  format = format_;
  return ds_ok;
}

ds_result dsound_ring::lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* bytes1,
                            void** region2, uint32_t* bytes2) {
  if (!region1 || !bytes1 || offset >= size_ || bytes == 0 || bytes > size_)
    return dserr_invalidparam;
  // Stays locked on return and keeps the pump from copying half-written sound. The same thread
  // must call unlock, and must not lock again before that. A refused call returns earlier and
  // needs no unlock.
  data_mutex_.lock();
  // With a ring of 1000 bytes, offset 900 and 300 bytes asked for, the first region has 100 bytes
  // and the second 200 from the start of the ring. Without region2 the caller gets just the 100.
  uint32_t first = std::min(bytes, size_ - offset);
  *region1 = ring_.data() + offset;
  *bytes1 = first;
  if (region2 && bytes2) {
    *bytes2 = bytes - first;
    *region2 = *bytes2 ? ring_.data() : nullptr;
  }
  return ds_ok;
}

ds_result dsound_ring::unlock(void* region1, uint32_t bytes1, void*, uint32_t bytes2) {
  const auto start = static_cast<uint32_t>(static_cast<uint8_t*>(region1) - ring_.data());
  // Released before mutex_ is taken, so the two are not nested here; feed likewise drops mutex_
  // before it copies.
  data_mutex_.unlock();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t from = run_position_of(start);
    const int64_t to = from + bytes1 + bytes2;
    // A paused sink holds sound that was written again: stale now.
    if (state_ == run_state::paused && from < run_handed_ * frame_) dirty_ = true;
    // Written sound counts when it follows what was written before.
    if (from <= run_written_ * frame_) {
      // A write that leaves a gap after the written sound is not counted. Rewriting older sound
      // does not lower the count, and the count stays within one ring of the cursor: with 250 ring
      // frames and 100 played, it stops at 350.
      const int64_t ring_frames = size_ / frame_;
      run_written_ = std::min(std::max(run_written_, to / frame_), run_played_ + ring_frames);
    }
    // A sink that calls for sound wakes the pump itself, unless it took all
    // there was and waits for more.
    if (sink_wakes_ && !pump_waits_for_sound_) return ds_ok;
  }
  wake_pump();
  return ds_ok;
}

ds_result dsound_ring::play(uint32_t, uint32_t, uint32_t flags) {
  const bool looping = (flags & dsbplay_looping) != 0;
  std::lock_guard<std::mutex> sink_lock(sink_mutex_);
  std::unique_lock<std::mutex> lock = catch_up();
  // Applied even when the run is already going, so a second play can switch looping without a
  // restart.
  looping_ = looping;
  if (state_ == run_state::running) return ds_ok;
  if (state_ == run_state::paused && !dirty_) {
    // The state changes before mutex_ is let go; sink_mutex_, still held, keeps the pump and other
    // control calls out until the sink has answered.
    state_ = run_state::running;
    lock.unlock();
    if (sink_->resume()) {
      wake_pump();
      return ds_ok;
    }
    lock.lock();
  }
  if (state_ != run_state::idle) {
    // The sink cannot go on with what it holds: a new run from the cursor.
    end_run();
    lock.unlock();
    sink_->stop();
    lock.lock();
  }
  return start_sink_run(lock);
}

ds_result dsound_ring::stop() {
  std::lock_guard<std::mutex> sink_lock(sink_mutex_);
  std::unique_lock<std::mutex> lock = catch_up();
  // catch_up may just have ended the run. This return also keeps a second stop from firing the
  // stop events again.
  if (state_ != run_state::running) return ds_ok;
  state_ = run_state::paused;
  dirty_ = false;
  fire_on_stop();
  lock.unlock();
  if (sink_->pause()) return ds_ok;
  lock.lock();
  // A sink that cannot pause loses what it holds, so the run ends at the cursor and the next play
  // hands the unplayed part over again.
  end_run();
  lock.unlock();
  sink_->stop();
  return ds_ok;
}

ds_result dsound_ring::get_status(uint32_t& status) {
  const auto status_now = [&] {
    const bool playing = state_ == run_state::running;
    status = playing ? (dsbstatus_playing | (looping_ ? dsbstatus_looping : 0)) : 0;
    if (standing_in_) status |= dsbstatus_bufferlost;
  };
  {
    // Only a run without looping ends by itself: for the others the sink
    // need not be asked.
    std::lock_guard<std::mutex> lock(mutex_);
    if (looping_ || state_ != run_state::running) {
      status_now();
      return ds_ok;
    }
  }
  std::lock_guard<std::mutex> sink_lock(sink_mutex_);
  // If the run reached its end, catch_up has made the ring idle and the playing bit is gone from
  // the status.
  std::unique_lock<std::mutex> lock = catch_up();
  status_now();
  return ds_ok;
}

ds_result dsound_ring::get_current_position(uint32_t* play, uint32_t* write) {
  std::lock_guard<std::mutex> sink_lock(sink_mutex_);
  std::unique_lock<std::mutex> lock = catch_up();
  if (play) *play = ring_offset(run_played_);
  // The write cursor is the end of what the sink was given. When the sink holds a whole ring of
  // unplayed sound, both cursors show the same offset, just as when it holds none.
  if (write) *write = ring_offset(run_handed_);
  return ds_ok;
}

ds_result dsound_ring::set_current_position(uint32_t offset) {
  if (offset >= size_) return dserr_invalidparam;
  // Rounds down to a whole frame: with 4-byte frames, offset 10 becomes 8.
  offset -= offset % frame_;
  std::lock_guard<std::mutex> sink_lock(sink_mutex_);
  std::unique_lock<std::mutex> lock = catch_up();
  // Kept because end_run sets the state to idle; a paused ring thus ends up idle at the new place,
  // and just a running one starts again.
  const run_state was = state_;
  if (was != run_state::idle) {
    end_run();
    lock.unlock();
    sink_->stop();
    lock.lock();
  }
  // Nothing is known to be written at the new place yet.
  run_start_ = offset;
  // Bytes already in the ring do not play from here until they are written again, beginning
  // exactly at the new cursor.
  run_written_ = 0;
  return was == run_state::running ? start_sink_run(lock) : ds_ok;
}

ds_result dsound_ring::set_volume(int32_t volume) {
  if (volume < dsbvolume_min || volume > dsbvolume_max) return dserr_invalidparam;
  const double gain = gain_of_attenuation(volume);
  std::lock_guard<std::mutex> sink_lock(sink_mutex_);
  const bool in_sink = sink_->set_gain(gain);
  std::lock_guard<std::mutex> lock(mutex_);
  volume_ = volume;
  gain_ = gain;
  // When the sink does not scale, feed applies the gain to what it hands over from now on, and
  // sound already in the sink keeps the old one.
  sink_gains_ = in_sink;
  return ds_ok;
}

ds_result dsound_ring::get_volume(int32_t& volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  volume = volume_;
  return ds_ok;
}

ds_result dsound_ring::set_notification_positions(const std::vector<dsound_position_notify>& positions) {
  // The whole list is checked before the old one is replaced, so a bad entry changes nothing. An
  // empty list clears the notifications.
  for (const dsound_position_notify& p : positions) {
    if (!p.event_to_set || (p.offset >= size_ && p.offset != kNotifyOnStop)) return dserr_invalidparam;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (state_ == run_state::running) return dserr_invalidcall;
  notify_ = positions;
  return ds_ok;
}

uint32_t dsound_ring::ring_offset(int64_t run_frames) const {
  // With a run start of 900, 50 frames of 4 bytes and a ring of 1000, this gives 1100 % 1000 =
  // 100. The sum is 64-bit because a looping run can pass many times round the ring.
  return static_cast<uint32_t>((run_start_ + static_cast<uint64_t>(run_frames) * frame_) % size_);
}

int64_t dsound_ring::run_position_of(uint32_t offset) const {
  // With the cursor at run byte 900 and ring offset 900 of 1000, offset 100 lies 200 bytes ahead
  // and gives 1100. The cursor's own offset counts as 0 ahead, not as a full ring.
  return run_played_ * frame_ + (static_cast<int64_t>(offset) + size_ - ring_offset(run_played_)) % size_;
}

void dsound_ring::fire_passed(uint32_t from, uint64_t distance) {
  for (const dsound_position_notify& p : notify_) {
    if (p.offset == kNotifyOnStop) continue;
    // From 900 over 200 bytes in a ring of 1000, offset 100 is 200 ahead and fires, while 900
    // itself is 0 ahead and does not, as the cursor was already there. A move of a full ring or
    // more fires every offset, once each.
    uint64_t ahead = (static_cast<uint64_t>(p.offset) + size_ - from) % size_;
    if (distance >= size_ || (ahead > 0 && ahead <= distance)) p.event_to_set->set();
  }
}

void dsound_ring::fire_on_stop() {
  for (const dsound_position_notify& p : notify_) {
    if (p.offset == kNotifyOnStop) p.event_to_set->set();
  }
}

bool dsound_ring::advance(int64_t sink_played) {
  if (state_ == run_state::idle) return false;
  // Keeps the sink's figure between what was already counted and what was handed over.
  int64_t played = std::min(std::max(sink_played, run_played_), run_handed_);
  bool finished = false;
  if (!looping_) {
    // Frames left up to the end of the ring: a start of 200 in 1000 bytes with 4-byte frames gives
    // 200.
    const int64_t to_end = (size_ - run_start_) / frame_;
    if (played >= to_end) {
      played = to_end;
      // A paused run that has reached the end is not finished here; that waits until it is running
      // again.
      finished = state_ == run_state::running;
    }
  }
  const uint32_t from = ring_offset(run_played_);
  const uint64_t moved = static_cast<uint64_t>(played - run_played_) * frame_;
  run_played_ = played;
  if (moved) fire_passed(from, moved);
  if (!finished) return false;
  end_run();
  fire_on_stop();
  return true;
}

void dsound_ring::replace_lost_sink() {
  if (!sink_->lost()) return;
  const std::string name = sink_->name();
  std::unique_ptr<sound_sink> silent = make_sound_sink("null");
  // If even the silent sink does not open, the lost one stays and the next catch_up tries again.
  if (!silent->open(sink_format_of(format_))) return;
  PLATFORM_DEBUGF("sound: the %s device stopped answering; silent until it answers again", name.c_str());
  install_sink(std::move(silent), true);
  stand_in_for(name);
}

void dsound_ring::stand_in_for(const std::string& name) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    standing_in_ = true;
  }
  // The last reconnecting thread ended once it installed the sink now lost.
  if (reconnect_thread_.joinable()) reconnect_thread_.join();
  // The name is captured by copy, since the caller's string may be gone before the thread ends.
  reconnect_thread_ = std::thread([this, name] { reconnect(name); });
}

void dsound_ring::install_sink(std::unique_ptr<sound_sink> sink, bool stand_in) {
  sink_->set_wakeup(nullptr);
  sink_->close();
  sink_ = std::move(sink);
  sink_wakes_ = sink_->set_wakeup([this] { wake_pump(); });
  std::unique_lock<std::mutex> lock(mutex_);
  // Read under mutex_ but applied after releasing it, because the sink is not called with that
  // lock held.
  const double gain = gain_;
  lock.unlock();
  const bool in_sink = sink_->set_gain(gain);
  lock.lock();
  sink_gains_ = in_sink;
  standing_in_ = stand_in;
  if (state_ == run_state::idle) return;
  const bool running = state_ == run_state::running;
  end_run();  // keeps what was written and not played
  // The new sink counts from zero, so a running run must begin anew. A paused one is left idle and
  // starts from the cursor at the next play.
  if (running) start_sink_run(lock);
}

void dsound_ring::reconnect(const std::string& name) {
  install_thread_alt_stack();
  // A device that refuses at once (its server gone) is asked again after
  // this; one that does not answer has taken its open's deadline.
  const auto pause = std::chrono::milliseconds(500);
  const sound_format format = sink_format_of(format_);
  for (;;) {
    std::unique_ptr<sound_sink> sink = make_sound_sink(name);
    if (!sink) return;
    sink->set_open_stopper(reconnect_stopper_);
    const auto began = std::chrono::steady_clock::now();
    if (sink->open(format)) {
      std::lock_guard<std::mutex> sink_lock(sink_mutex_);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (quit_) return;
      }
      PLATFORM_DEBUGF("sound: the %s device answers again; the sound goes on there", name.c_str());
      install_sink(std::move(sink), false);
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // The pause counts from the start of the attempt: an open that failed after 200 ms leaves 300
    // ms to wait, and one that took over 500 ms is repeated at once.
    if (reconnect_wake_.wait_until(lock, began + pause, [this] { return quit_; })) return;
  }
}

std::unique_lock<std::mutex> dsound_ring::catch_up() {
  // Must come before played_frames, so that the count belongs to the sink, and the run, now in
  // use.
  replace_lost_sink();
  const int64_t played = sink_->played_frames();
  std::unique_lock<std::mutex> lock(mutex_);
  if (advance(played)) {
    // The ring is already idle here, and the caller's sink_mutex_ keeps another run from starting
    // while mutex_ is free.
    lock.unlock();
    sink_->stop();
    lock.lock();
  }
  return lock;
}

void dsound_ring::end_run() {
  // What was written and not played is kept for the next run.
  const int64_t left = run_written_ - run_played_;
  // Computed before run_played_ is cleared, as ring_offset needs it. With a start of 0, 4-byte
  // frames, 100 played, 150 handed and 200 written, the next run starts at 400 with 100 frames
  // written, and the 50 the sink held are handed over again.
  run_start_ = ring_offset(run_played_);
  run_played_ = 0;
  run_handed_ = 0;
  run_written_ = std::max<int64_t>(left, 0);
  state_ = run_state::idle;
  dirty_ = false;
}

ds_result dsound_ring::start_sink_run(std::unique_lock<std::mutex>& lock) {
  run_played_ = 0;
  run_handed_ = 0;
  state_ = run_state::running;
  lock.unlock();
  const bool started = sink_->start();
  lock.lock();
  if (!started) {
    // run_start_ and run_written_ are untouched, so a later play can try again from the same
    // place.
    state_ = run_state::idle;
    return dserr_generic;
  }
  lock.unlock();
  wake_pump();
  lock.lock();
  return ds_ok;
}

void dsound_ring::wake_pump() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The flag keeps a wake-up that comes while the pump is busy; several such calls merge into
    // one round.
    wake_pending_ = true;
  }
  wake_.notify_one();
}

void dsound_ring::feed() {
  const size_t writable = sink_->writable_bytes();
  std::unique_lock<std::mutex> lock = catch_up();
  pump_waits_for_sound_ = false;
  if (state_ != run_state::running) return;
  int64_t limit = run_written_;
  if (!looping_) limit = std::min<int64_t>(limit, (size_ - run_start_) / frame_);
  const int64_t room = static_cast<int64_t>(writable / frame_);
  // With 200 written, 150 handed and room for 80, 50 frames go over, and as 50 < 80 the next
  // unlock wakes the pump.
  const int64_t frames = std::min<int64_t>({limit - run_handed_, room, static_cast<int64_t>(size_ / frame_)});
  // The sink has room that the ring cannot fill: the next write wakes the pump.
  pump_waits_for_sound_ = frames < room;
  if (frames <= 0) return;
  const size_t n = static_cast<size_t>(frames) * frame_;
  const uint32_t offset = ring_offset(run_handed_);
  const double gain = sink_gains_ ? 1.0 : gain_;
  lock.unlock();

  scratch_.resize(n);
  {
    std::lock_guard<std::mutex> data_lock(data_mutex_);
    // Splits the copy where the ring wraps; without a wrap the second copy has length 0.
    const size_t first = std::min<size_t>(n, size_ - offset);
    std::memcpy(scratch_.data(), ring_.data() + offset, first);
    std::memcpy(scratch_.data() + first, ring_.data(), n - first);
  }
  // Scales the copy, so the ring keeps the writer's bytes and a later hand-over is not scaled
  // twice.
  apply_sample_gain(scratch_.data(), n, sample_bits_, gain);
  const size_t taken = sink_->write(scratch_.data(), n);
  lock.lock();
  // The sink may take less than it was offered; the rest stays unhanded and is copied again in a
  // later round.
  run_handed_ += static_cast<int64_t>(taken / frame_);
  const bool all_handed = run_handed_ >= limit;
  lock.unlock();
  // All that was written is with the sink: it plays it without waiting for more.
  if (all_handed) sink_->play_queued();
}

void dsound_ring::pump() {
  install_thread_alt_stack();
  for (;;) {
    {
      // A sink that calls for sound is still looked at now and then; others
      // are polled.
      const auto period = sink_wakes_ ? kWakePeriod : kPollPeriod;
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_for(lock, period, [this] { return quit_ || wake_pending_; });
      if (quit_) break;
      wake_pending_ = false;
    }
    // Taken after mutex_ was released above, because the lock order puts sink_mutex_ first.
    std::lock_guard<std::mutex> sink_lock(sink_mutex_);
    feed();
  }
}

}  // namespace platform
