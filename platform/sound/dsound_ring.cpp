#include "platform/sound/dsound_ring.h"

#include "platform/sound/sample_gain.h"

#include <algorithm>
#include <cstring>
#include "platform/crash/crash_dispatcher.h"

namespace platform {
namespace {

const auto kPumpPeriod = std::chrono::milliseconds(20);
// How long a stopped run stays ready to go on before the sink is paused.
const auto kStopGrace = std::chrono::milliseconds(20);
const uint32_t kNotifyOnStop = 0xFFFFFFFFu;  // DSBPN_OFFSETSTOP
const uint32_t kMaxBufferBytes = 0x0FFFFFFF;

// The sink plays the samples as they are; AC-3 over S/PDIF travels as 16-bit
// stereo words.
sound_format sink_format_of(const wave_format& f) {
  sound_format s;
  s.rate = static_cast<int>(f.samples_per_sec);
  s.channels = f.channels;
  s.bits = f.bits_per_sample;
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
  if (f.channels == 0 || f.samples_per_sec == 0 || f.block_align == 0) return false;
  if (f.format_tag == wave_format_dolby_ac3_spdif) return f.block_align == 4;
  int bits = f.bits_per_sample;
  return (bits == 8 || bits == 16 || bits == 24 || bits == 32) &&
         f.block_align == f.channels * bits / 8;
}

}  // namespace

ds_result dsound_ring::create(const dsound_buffer_desc& desc, std::shared_ptr<dsound_ring>& out) {
  if (!desc.format || desc.buffer_bytes < 4 || desc.buffer_bytes > kMaxBufferBytes) return dserr_invalidparam;
  if (!format_is_playable(*desc.format)) return dserr_badformat;
  std::unique_ptr<sound_sink> sink = open_sound_sink(sink_format_of(*desc.format));
  if (!sink) return dserr_nodriver;
  out = std::make_shared<dsound_ring>(desc, std::move(sink));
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
  pump_thread_ = std::thread([this] { pump(); });
}

dsound_ring::~dsound_ring() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    if (state_ != run_state::idle) drop_run();
  }
  wake_.notify_all();
  pump_thread_.join();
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
  {
    // Writing over sound a stopped run's sink already holds: that run
    // cannot go on.
    std::lock_guard<std::mutex> state(mutex_);
    if (state_ == run_state::stopping || state_ == run_state::paused) {
      uint64_t held = static_cast<uint64_t>(run_handed_ - run_played_) * frame_;
      uint64_t ahead = (static_cast<uint64_t>(offset) + size_ - run_cursor()) % size_;
      if (held > 0 && (ahead < held || ahead + bytes > size_)) dirty_ = true;
    }
  }
  data_mutex_.lock();
  uint32_t first = std::min(bytes, size_ - offset);
  *region1 = ring_.data() + offset;
  *bytes1 = first;
  if (region2 && bytes2) {
    *bytes2 = bytes - first;
    *region2 = *bytes2 ? ring_.data() : nullptr;
  }
  return ds_ok;
}

ds_result dsound_ring::unlock(void*, uint32_t, void*, uint32_t) {
  data_mutex_.unlock();
  return ds_ok;
}

ds_result dsound_ring::play(uint32_t, uint32_t, uint32_t flags) {
  bool looping = (flags & dsbplay_looping) != 0;
  ds_result rc = ds_ok;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    advance();
    if (state_ == run_state::running) {
      looping_ = looping;
    } else if (!resume_run(looping)) {
      rc = start_run(looping);
    }
  }
  wake_.notify_all();
  return rc;
}

ds_result dsound_ring::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  advance();
  if (state_ == run_state::running) {
    position_ = run_cursor();
    stop_frames_ = run_played_;
    state_ = run_state::stopping;
    dirty_ = false;
    stop_time_ = std::chrono::steady_clock::now();
    fire_on_stop();
  }
  return ds_ok;
}

ds_result dsound_ring::get_status(uint32_t& status) {
  std::lock_guard<std::mutex> lock(mutex_);
  advance();
  bool playing = state_ == run_state::running;
  status = playing ? (dsbstatus_playing | (looping_ ? dsbstatus_looping : 0)) : 0;
  return ds_ok;
}

ds_result dsound_ring::get_current_position(uint32_t* play, uint32_t* write) {
  std::lock_guard<std::mutex> lock(mutex_);
  advance();
  uint32_t cursor = play_cursor();
  if (play) *play = cursor;
  if (write) {
    *write = state_ == run_state::running
                 ? static_cast<uint32_t>((run_start_ + static_cast<uint64_t>(run_handed_) * frame_) % size_)
                 : cursor;
  }
  return ds_ok;
}

ds_result dsound_ring::set_current_position(uint32_t offset) {
  if (offset >= size_) return dserr_invalidparam;
  offset -= offset % frame_;
  std::lock_guard<std::mutex> lock(mutex_);
  advance();
  bool was_running = state_ == run_state::running;
  bool looping = looping_;
  if (state_ != run_state::idle) drop_run();
  position_ = offset;
  return was_running ? start_run(looping) : ds_ok;
}

ds_result dsound_ring::set_volume(int32_t volume) {
  if (volume < dsbvolume_min || volume > dsbvolume_max) return dserr_invalidparam;
  std::lock_guard<std::mutex> lock(mutex_);
  volume_ = volume;
  gain_ = gain_of_attenuation(volume);
  return ds_ok;
}

ds_result dsound_ring::get_volume(int32_t& volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  volume = volume_;
  return ds_ok;
}

ds_result dsound_ring::set_notification_positions(const std::vector<dsound_position_notify>& positions) {
  for (const dsound_position_notify& p : positions) {
    if (!p.event_to_set || (p.offset >= size_ && p.offset != kNotifyOnStop)) return dserr_invalidparam;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (state_ == run_state::running) return dserr_invalidcall;
  notify_ = positions;
  return ds_ok;
}

uint32_t dsound_ring::run_cursor() const {
  return static_cast<uint32_t>((run_start_ + static_cast<uint64_t>(run_played_) * frame_) % size_);
}

uint32_t dsound_ring::play_cursor() const {
  return state_ == run_state::running ? run_cursor() : position_;
}

void dsound_ring::fire_passed(uint32_t from, uint64_t distance) {
  for (const dsound_position_notify& p : notify_) {
    if (p.offset == kNotifyOnStop) continue;
    uint64_t ahead = (static_cast<uint64_t>(p.offset) + size_ - from) % size_;
    if (distance >= size_ || (ahead > 0 && ahead <= distance)) p.event_to_set->set();
  }
}

void dsound_ring::fire_on_stop() {
  for (const dsound_position_notify& p : notify_) {
    if (p.offset == kNotifyOnStop) p.event_to_set->set();
  }
}

void dsound_ring::advance() {
  // A stopping run still plays (the reported cursor stays put); a paused or
  // idle one does not.
  if (state_ != run_state::running && state_ != run_state::stopping) return;
  int64_t played = std::max(sink_->played_frames(), run_played_);
  played = std::min(played, run_handed_);
  bool finished = false;
  if (!looping_) {
    int64_t to_end = (size_ - run_start_) / frame_;
    if (played >= to_end) {
      played = to_end;
      finished = true;
    }
  }
  uint32_t from = run_cursor();
  uint64_t moved = static_cast<uint64_t>(played - run_played_) * frame_;
  run_played_ = played;
  if (state_ != run_state::running) {
    if (finished) drop_run();
    return;
  }
  if (moved) fire_passed(from, moved);
  if (finished) {
    position_ = run_cursor();
    drop_run();
    fire_on_stop();
  }
}

ds_result dsound_ring::start_run(bool looping) {
  if (!sink_->start()) return dserr_generic;
  run_start_ = position_;
  run_played_ = 0;
  run_handed_ = 0;
  ++run_id_;
  looping_ = looping;
  state_ = run_state::running;
  return ds_ok;
}

bool dsound_ring::resume_run(bool looping) {
  if (state_ == run_state::idle) return false;
  if (dirty_ || (state_ == run_state::paused && !sink_->resume())) {
    drop_run();
    return false;
  }
  // The sink played on a little while the cursor was held: it catches up.
  uint32_t held_at = position_;
  state_ = run_state::running;
  looping_ = looping;
  fire_passed(held_at, (run_cursor() + size_ - held_at) % size_);
  return true;
}

void dsound_ring::settle_stop() {
  advance();
  if (state_ != run_state::stopping) return;
  int64_t keep = stop_frames_;
  if (dirty_ || !sink_->pause(keep)) {
    drop_run();
    return;
  }
  state_ = run_state::paused;
  if (keep < run_handed_) {
    // The sink took back what it played after the stop and dropped its queue.
    run_handed_ = keep;
    run_played_ = std::min(run_played_, keep);
    ++run_id_;
  }
}

void dsound_ring::drop_run() {
  state_ = run_state::idle;
  dirty_ = false;
  ++run_id_;
  sink_->stop();
}

void dsound_ring::pump() {
  install_thread_alt_stack();
  std::unique_lock<std::mutex> lock(mutex_);
  while (!quit_) {
    wake_.wait_for(lock, kPumpPeriod);
    if (quit_) break;
    if (state_ == run_state::stopping && std::chrono::steady_clock::now() - stop_time_ >= kStopGrace)
      settle_stop();
    advance();
    if (state_ != run_state::running && state_ != run_state::stopping) continue;
    uint64_t handed_bytes = static_cast<uint64_t>(run_handed_) * frame_;
    size_t n = sink_->writable_bytes();
    if (!looping_) n = std::min<uint64_t>(n, size_ - run_start_ - handed_bytes);
    n = std::min<size_t>(n, size_);
    n -= n % frame_;
    if (n == 0) continue;
    uint32_t offset = static_cast<uint32_t>((run_start_ + handed_bytes) % size_);
    uint64_t run = run_id_;
    double gain = gain_;
    lock.unlock();

    scratch_.resize(n);
    {
      std::lock_guard<std::mutex> data_lock(data_mutex_);
      size_t first = std::min<size_t>(n, size_ - offset);
      std::memcpy(scratch_.data(), ring_.data() + offset, first);
      std::memcpy(scratch_.data() + first, ring_.data(), n - first);
    }
    apply_sample_gain(scratch_.data(), n, sample_bits_, gain);

    lock.lock();
    if (run != run_id_ || state_ == run_state::idle) continue;
    size_t taken = sink_->write(scratch_.data(), n);
    run_handed_ += static_cast<int64_t>(taken / frame_);
  }
}

}  // namespace platform
