/*
 * Drives the emulated sound device from the player's side and checks what reaches the sink, with
 * no sound server needed. A caller locks part of a ring buffer, writes, unlocks and plays; a pump
 * hands the bytes to a sink, and the reported cursor follows the playing. The tests listen through
 * a WAV file, the null sink or a sink that records in memory. The sink is chosen by an environment
 * variable, which must be set before the library is loaded. Waiting loops poll against a deadline,
 * so a stuck cursor fails a check instead of hanging the run.
 */
#include "platform/sound/dsound.h"
#include "platform/sound/dsound_ring.h"
#include "platform/sound/sample_gain.h"
#include "platform/sound/sound_sink.h"
#include "tests/platform/support/temp_folder.h"
#include "tests/platform/support/tone_feeder.h"
#include "tests/platform/support/wav_analysis.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Members are destroyed in reverse order, so the buffer goes before the device that made it. After
// a failure the buffer is null and the size stays 0, which callers check before going on.
struct sound_device {
  std::unique_ptr<platform::dsound_device> device;
  std::unique_ptr<platform::dsound_buffer> buffer;
  uint32_t size = 0;
};

// A device with one secondary buffer of one second, on the sink named.
sound_device open_device(const std::string& sink, const platform::wave_format& format) {
  // The setting stays in the process after the test, so each test that opens a device names its
  // sink again.
  setenv("VELOR_AUDIO_SINK", sink.c_str(), 1);
  sound_device d;
  platform::dsound_library lib;
  if (!platform::dsound_load(lib) || lib.create(nullptr, d.device) != platform::ds_ok) return d;
  platform::dsound_buffer_desc desc;
  desc.flags = platform::dsbcaps_getcurrentposition2 | platform::dsbcaps_ctrlvolume |
               platform::dsbcaps_ctrlpositionnotify;
  // Average bytes per second make the ring one second long: 44100 Hz, 16-bit stereo gives 176400
  // bytes.
  desc.buffer_bytes = format.avg_bytes_per_sec;
  desc.format = &format;
  if (d.device->create_sound_buffer(desc, d.buffer) == platform::ds_ok) d.size = desc.buffer_bytes;
  return d;
}

}  // namespace

TEST(SampleGain, ScalesAndClampsEveryWidth) {
  // Attenuation is in hundredths of a decibel. The lowest value is exact silence, not the tiny
  // gain the formula would give; -602 is -6.02 dB, and 10^(-6.02/20) is about 0.5.
  EXPECT_DOUBLE_EQ(platform::gain_of_attenuation(-10000), 0.0);
  EXPECT_DOUBLE_EQ(platform::gain_of_attenuation(0), 1.0);
  EXPECT_NEAR(platform::gain_of_attenuation(-602), 0.5, 0.001);

  int16_t s16[] = {10000, -10000, 32767, -32768};
  platform::apply_sample_gain(reinterpret_cast<uint8_t*>(s16), sizeof s16, 16, 0.5);
  EXPECT_EQ(s16[0], 5000);
  // Half of 32767 is 16383.5, and the fraction is dropped, not rounded up.
  EXPECT_EQ(s16[1], -5000);
  EXPECT_EQ(s16[2], 16383);
  EXPECT_EQ(s16[3], -16384);

  // A gain above 1 must clamp: 60000 does not fit 16 bits and would wrap round to a negative
  // sample.
  int16_t loud[] = {30000, -30000};
  platform::apply_sample_gain(reinterpret_cast<uint8_t*>(loud), sizeof loud, 16, 2.0);
  EXPECT_EQ(loud[0], 32767);
  EXPECT_EQ(loud[1], -32768);

  // Scaling works on the distance from 128: 228 is 100 above it, so half the gain gives 178, and
  // 28 gives 78.
  uint8_t u8[] = {128, 228, 28};  // unsigned: 128 is silence
  platform::apply_sample_gain(u8, sizeof u8, 8, 0.5);
  EXPECT_EQ(u8[0], 128);
  EXPECT_EQ(u8[1], 178);
  EXPECT_EQ(u8[2], 78);

  // Three bytes a sample, lowest first. Halving -4194304 gives -2097152, whose top byte is 0xE0,
  // so the sign must be carried through the 24 bits.
  uint8_t s24[] = {0x00, 0x00, 0xC0, 0x00, 0x00, 0x40};  // -4194304, +4194304
  platform::apply_sample_gain(s24, sizeof s24, 24, 0.5);
  EXPECT_EQ(s24[2], 0xE0);
  EXPECT_EQ(s24[5], 0x20);
}

TEST(SoundSinkChoice, NamesTheSinksAndRefusesOthers) {
  for (const char* name : {"pulse", "alsa", "null", "wav:/tmp/x.wav"})
    EXPECT_NE(platform::make_sound_sink(name), nullptr) << name;
  // Names match exactly: case and a trailing blank count, and the WAV sink needs a path after its
  // colon.
  for (const char* name : {"wav:", "oss", "PULSE", "null "})
    EXPECT_EQ(platform::make_sound_sink(name), nullptr) << name;

  platform::dsound_library lib;
  setenv("VELOR_AUDIO_SINK", "speaker", 1);
  EXPECT_FALSE(platform::dsound_load(lib));
  setenv("VELOR_AUDIO_SINK", "null", 1);
  EXPECT_TRUE(platform::dsound_load(lib));
}

// An unknown name already fails the load, but a known sink that cannot open shows up later: the
// device is made and creating the buffer fails.
TEST(SoundSinkChoice, NamedSinkThatCannotOpenFailsTheBuffer) {
  setenv("PULSE_SERVER", "unix:/nonexistent/velor-no-server", 1);
  sound_device d = open_device("pulse", wav_test::pcm16(44100, 2));
  ASSERT_NE(d.device, nullptr);
  EXPECT_EQ(d.buffer, nullptr);
}

TEST(DsoundRing, ToneComesBackWholeFromTheWavSink) {
  wav_test::temp_folder tmp;
  std::string path = tmp.file("tone.wav");
  wav_test::tone_spec tone;  // 1 kHz, 44100 Hz stereo
  {
    // The inner scope destroys the buffer and device before the file is read back.
    sound_device d = open_device("wav:" + path, wav_test::pcm16(tone.rate, tone.channels));
    ASSERT_NE(d.buffer, nullptr);
    // Two seconds through a one-second ring make the writer wrap, so a fault at the seam would
    // show as a gap or a wrong length.
    ASSERT_TRUE(wav_test::feed_tone(*d.buffer, d.size, tone, 2 * tone.rate));
  }
  wav_test::wav_data w;
  ASSERT_TRUE(wav_test::read_wav(path, w));
  EXPECT_EQ(w.rate, 44100);
  EXPECT_EQ(w.channels, 2);
  wav_test::tone_report r = wav_test::analyse_tone(w);
  ASSERT_TRUE(r.found);
  EXPECT_NEAR(r.frequency, 1000.0, 10.0);
  EXPECT_NEAR(double(r.length()), 2.0 * tone.rate, 0.002 * tone.rate);
  EXPECT_LE(r.longest_gap, 2u);
  EXPECT_NEAR(r.peak, 0.5, 0.01);
}

TEST(DsoundRing, VolumeAttenuatesWhatThePumpHandsOver) {
  wav_test::temp_folder tmp;
  std::string path = tmp.file("quiet.wav");
  wav_test::tone_spec tone;
  tone.amplitude = 0.8;
  {
    sound_device d = open_device("wav:" + path, wav_test::pcm16(tone.rate, tone.channels));
    ASSERT_NE(d.buffer, nullptr);
    // The gain is about 0.5, so the 0.8 tone should peak at 0.4. Zero is full volume, and a
    // positive value is refused without changing the one just set.
    EXPECT_EQ(d.buffer->set_volume(-602), platform::ds_ok);
    EXPECT_EQ(d.buffer->set_volume(1), platform::dserr_invalidparam);
    ASSERT_TRUE(wav_test::feed_tone(*d.buffer, d.size, tone, tone.rate / 2));
  }
  wav_test::wav_data w;
  ASSERT_TRUE(read_wav(path, w));
  wav_test::tone_report r = wav_test::analyse_tone(w);
  EXPECT_NEAR(r.peak, 0.4, 0.01);
}

// A sink that plays what it is given at once and keeps it; it takes the
// volume itself when `gains` says so.
class recording_sink : public platform::sound_sink {
 public:
  explicit recording_sink(bool gains) : gains_(gains) {}
  const char* name() const override { return "recording"; }
  bool open(const platform::sound_format&) override { return true; }
  bool start() override { return true; }
  void stop() override {}
  bool pause() override { return true; }
  bool resume() override { return true; }
  // Far more than the 17640 bytes the test plays, so this sink does not hold the pump back.
  size_t writable_bytes() override { return 1 << 20; }
  size_t write(const uint8_t* data, size_t bytes) override {
    // The test polls the count while the ring is still writing, so the recorded bytes are shared
    // between threads.
    std::lock_guard<std::mutex> lock(mutex);
    heard.insert(heard.end(), data, data + bytes);
    return bytes;
  }
  int64_t played_frames() override {
    std::lock_guard<std::mutex> lock(mutex);
    // Four bytes a frame holds for 16-bit stereo, the format the test uses.
    return static_cast<int64_t>(heard.size() / 4);
  }
  void close() override {}
  bool set_gain(double g) override {
    std::lock_guard<std::mutex> lock(mutex);
    gain = g;
    // The gain is stored either way; the result tells the ring whether it still has to scale the
    // samples itself.
    return gains_;
  }
  std::mutex mutex;
  std::vector<uint8_t> heard;
  double gain = 1.0;

 private:
  const bool gains_;
};

// The volume is applied once: by a sink that takes it (which applies it to
// what it holds already, at once), else by the pump to what it hands over.
TEST(DsoundRing, TheVolumeGoesToASinkThatTakesItElseIntoTheSamples) {
  struct row {
    bool sink_gains;
    double sink_gain, peak;
  };
  // Both rows see the gain of 0.5 offered to the sink. If it accepts, the samples must arrive
  // untouched at 0.8; if it declines, they arrive scaled to 0.4. Scaling in both places would
  // halve the sound twice.
  for (const row& r : {row{true, 0.5, 0.8}, row{false, 0.5, 0.4}}) {
    wav_test::tone_spec tone;
    tone.amplitude = 0.8;
    const platform::wave_format f = wav_test::pcm16(tone.rate, tone.channels);
    platform::dsound_buffer_desc desc;
    desc.buffer_bytes = f.avg_bytes_per_sec;
    desc.format = &f;
    auto owned = std::make_unique<recording_sink>(r.sink_gains);
    // The ring takes ownership of the sink in the next line; this reference stays usable as long
    // as the ring lives.
    recording_sink& sink = *owned;
    auto ring = std::make_shared<platform::dsound_ring>(desc, std::move(owned));
    ASSERT_EQ(ring->set_volume(-602), platform::ds_ok);
    const std::vector<int16_t> pcm = wav_test::make_tone(tone, tone.rate / 10);
    void *r1, *r2;
    uint32_t b1, b2;
    // A tenth of a second from offset 0 does not cross the end of the ring, so the first piece
    // holds it all.
    ASSERT_EQ(ring->lock(0, static_cast<uint32_t>(pcm.size() * 2), &r1, &b1, &r2, &b2), platform::ds_ok);
    std::memcpy(r1, pcm.data(), b1);
    ring->unlock(r1, b1, r2, b2);
    ASSERT_EQ(ring->play(0, 0, platform::dsbplay_looping), platform::ds_ok);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (sink.played_frames() < tone.rate / 10 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    ring->stop();
    // The lock is held while the bytes are scanned, since the checks read the vector directly.
    std::lock_guard<std::mutex> lock(sink.mutex);
    // An exact match also proves that looping play sent nothing beyond the written part.
    ASSERT_EQ(sink.heard.size(), pcm.size() * 2) << r.sink_gains;
    EXPECT_NEAR(sink.gain, r.sink_gain, 0.001) << r.sink_gains;
    int peak = 0;
    for (size_t i = 0; i + 1 < sink.heard.size(); i += 2) {
      int16_t v;
      std::memcpy(&v, sink.heard.data() + i, 2);
      peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    EXPECT_NEAR(peak / 32768.0, r.peak, 0.01) << r.sink_gains;
  }
}

// Writes `bytes` of silence at `offset`.
void write_silence(platform::dsound_buffer& buffer, uint32_t offset, uint32_t bytes) {
  void *r1, *r2;
  uint32_t b1, b2;
  // A range that crosses the end of the ring comes back as two pieces; otherwise the second length
  // is 0 and its pointer is not used. A failed assertion here leaves only this helper, not the
  // calling test.
  ASSERT_EQ(buffer.lock(offset, bytes, &r1, &b1, &r2, &b2), platform::ds_ok);
  std::memset(r1, 0, b1);
  if (b2) std::memset(r2, 0, b2);
  buffer.unlock(r1, b1, r2, b2);
}

// The cursor moves in whole frames, fires notifications as it passes them,
// and waits where the written sound ends: nothing old is played again.
TEST(DsoundRing, CursorMovesForwardNotifiesAndWaitsAtTheEndOfTheWrittenSound) {
  platform::wave_format f = wav_test::pcm16(48000, 2);
  sound_device d = open_device("null", f);
  ASSERT_NE(d.buffer, nullptr);
  platform::event quarter, stopped;
  std::shared_ptr<platform::dsound_notify> notify = d.buffer->query_notify();
  ASSERT_NE(notify, nullptr);
  // The ring is 192000 bytes, so the first event belongs to byte 48000. The offset 0xFFFFFFFF is
  // no place in the ring: it stands for the stop.
  ASSERT_EQ(notify->set_notification_positions({{d.size / 4, &quarter}, {0xFFFFFFFFu, &stopped}}),
            platform::ds_ok);
  const uint32_t written = d.size / 2;  // 0.5 s
  write_silence(*d.buffer, 0, written);

  ASSERT_EQ(d.buffer->play(0, 0, platform::dsbplay_looping), platform::ds_ok);
  uint32_t status = 0;
  d.buffer->get_status(status);
  EXPECT_EQ(status, platform::dsbstatus_playing | platform::dsbstatus_looping);

  uint32_t last = 0;
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (last < written && std::chrono::steady_clock::now() < deadline) {
    uint32_t play = 0, write = 0;
    d.buffer->get_current_position(&play, &write);
    EXPECT_EQ(play % f.block_align, 0u);
    // A plain comparison is enough here, because the written sound ends at half the ring and the
    // cursor cannot wrap before it.
    EXPECT_GE(play, last) << "cursor ran backwards";
    EXPECT_LE(write, written) << "sound that was never written went to the sink";
    last = play;
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(last, written);
  EXPECT_TRUE(quarter.wait_for(0ms));
  // A starved ring keeps its cursor where the sound ended.
  std::this_thread::sleep_for(30ms);
  uint32_t play = 0;
  d.buffer->get_current_position(&play, nullptr);
  EXPECT_EQ(play, written);
  // More sound moves it on, across the end of the ring.
  write_silence(*d.buffer, written, d.size - f.block_align);
  // The new silence runs from 96000 round to 95996, one frame short of a full ring. Even if the
  // cursor reaches its end before a poll, it is below the old position and the loop ends.
  while (play >= written && std::chrono::steady_clock::now() < deadline) {
    d.buffer->get_current_position(&play, nullptr);
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_LT(play, written) << "the cursor did not wrap";

  // Running out of sound is not a stop: the event must stay unset until stop is called.
  EXPECT_FALSE(stopped.is_set());
  d.buffer->stop();
  EXPECT_TRUE(stopped.wait_for(0ms));
  // Stopped: the cursor stays; Play resumes from it.
  uint32_t a = 0, b = 0;
  d.buffer->get_current_position(&a, nullptr);
  std::this_thread::sleep_for(20ms);
  d.buffer->get_current_position(&b, nullptr);
  EXPECT_EQ(a, b);
}

TEST(DsoundRing, PlayWithoutLoopingStopsAtTheEndOfTheBuffer) {
  platform::wave_format f = wav_test::pcm16(48000, 2);
  sound_device d = open_device("null", f);
  ASSERT_NE(d.buffer, nullptr);
  ASSERT_EQ(d.buffer->set_current_position(d.size - d.size / 10), platform::ds_ok);
  // Play starts at 172800 and 38400 bytes are written, so half of them land at the start of the
  // ring.
  write_silence(*d.buffer, d.size - d.size / 10, d.size / 5);  // also past the end, which is not played
  ASSERT_EQ(d.buffer->play(0, 0, 0), platform::ds_ok);
  uint32_t status = platform::dsbstatus_playing;
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (status && std::chrono::steady_clock::now() < deadline) {
    d.buffer->get_status(status);
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(status, 0u);
  // Starts at 1 so that the 0 expected below can only come from the call, which shows that the
  // cursor returned to the start.
  uint32_t play = 1;
  d.buffer->get_current_position(&play, nullptr);
  EXPECT_EQ(play, 0u);
}

TEST(DsoundRing, RefusesBadArguments) {
  sound_device d = open_device("null", wav_test::pcm16(44100, 2));
  ASSERT_NE(d.buffer, nullptr);
  void *r1, *r2;
  uint32_t b1, b2;
  // An offset equal to the size is already outside the ring, and a length may not exceed the ring.
  EXPECT_EQ(d.buffer->lock(d.size, 4, &r1, &b1, &r2, &b2), platform::dserr_invalidparam);
  EXPECT_EQ(d.buffer->lock(0, d.size + 4, &r1, &b1, &r2, &b2), platform::dserr_invalidparam);
  // Eight bytes remain before the end, so the 16 are split evenly between the two pieces.
  ASSERT_EQ(d.buffer->lock(d.size - 8, 16, &r1, &b1, &r2, &b2), platform::ds_ok);
  EXPECT_EQ(b1, 8u);
  EXPECT_EQ(b2, 8u);
  d.buffer->unlock(r1, b1, r2, b2);
  EXPECT_EQ(d.buffer->set_current_position(d.size), platform::dserr_invalidparam);

  platform::wave_format odd = wav_test::pcm16(44100, 2);
  // Twelve bits is a sample width the device must refuse, leaving the output pointer null.
  odd.bits_per_sample = 12;
  platform::dsound_buffer_desc desc;
  desc.buffer_bytes = 44100;
  desc.format = &odd;
  std::unique_ptr<platform::dsound_buffer> out;
  EXPECT_NE(d.device->create_sound_buffer(desc, out), platform::ds_ok);
  EXPECT_EQ(out, nullptr);
}

TEST(DsoundRing, SoundWrittenOverWhatAStoppedSinkHoldsIsWhatPlaysNext) {
  wav_test::temp_folder tmp;
  std::string path = tmp.file("rewrite.wav");
  wav_test::tone_spec low, high;
  low.frequency = 500;
  const uint32_t frame = 4;
  uint32_t stopped_at = 0;
  // 0.3 s is 13230 frames, or 52920 bytes, well within the ring.
  size_t after = static_cast<size_t>(high.rate) * 3 / 10;
  {
    sound_device d = open_device("wav:" + path, wav_test::pcm16(high.rate, high.channels));
    ASSERT_NE(d.buffer, nullptr);
    auto write = [&](uint32_t offset, const std::vector<int16_t>& pcm) {
      void *r1, *r2;
      uint32_t b1, b2;
      ASSERT_EQ(d.buffer->lock(offset, static_cast<uint32_t>(pcm.size() * 2), &r1, &b1, &r2, &b2), platform::ds_ok);
      std::memcpy(r1, pcm.data(), b1);
      if (b2) std::memcpy(r2, reinterpret_cast<const uint8_t*>(pcm.data()) + b1, b2);
      d.buffer->unlock(r1, b1, r2, b2);
    };
    // Fills the whole ring, so there is old sound beyond the stop that could wrongly be heard.
    write(0, wav_test::make_tone(high, d.size / frame));
    ASSERT_EQ(d.buffer->play(0, 0, platform::dsbplay_looping), platform::ds_ok);
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (stopped_at < d.size / 5 && std::chrono::steady_clock::now() < deadline) {
      d.buffer->get_current_position(&stopped_at, nullptr);
      std::this_thread::sleep_for(1ms);
    }
    d.buffer->stop();
    // Read again after the stop, since the cursor may have moved on since the last poll, and both
    // the rewrite and the comparison hang on the exact position.
    d.buffer->get_current_position(&stopped_at, nullptr);
    std::this_thread::sleep_for(60ms);  // the sink is paused, still holding what follows
    write(stopped_at, wav_test::make_tone(low, after));
    ASSERT_EQ(d.buffer->play(0, 0, platform::dsbplay_looping), platform::ds_ok);
    uint64_t travelled = 0;
    uint32_t last = stopped_at;
    while (travelled < after * frame && std::chrono::steady_clock::now() < deadline) {
      uint32_t play = 0;
      d.buffer->get_current_position(&play, nullptr);
      // Adding the size before the remainder keeps the step right across the end: from 176000 to
      // 400 in a ring of 176400 is 800 bytes. This holds as long as the cursor moves less than a
      // full round between polls.
      travelled += (play + d.size - last) % d.size;
      last = play;
      std::this_thread::sleep_for(1ms);
    }
    d.buffer->stop();
  }
  wav_test::wav_data w;
  ASSERT_TRUE(wav_test::read_wav(path, w));
  // Play began at offset 0 and had not wrapped, so the cursor at the stop, in frames, is also the
  // place in the file where the low tone must begin.
  size_t split = stopped_at / frame;
  ASSERT_GE(w.frames(), split + after);
  std::vector<int16_t> before = wav_test::make_tone(high, split), next = wav_test::make_tone(low, after);
  size_t wrong_before = 0, wrong_after = 0;
  // Compares the first channel, at every second value of the interleaved stereo tone; a difference
  // of up to 2 steps is allowed for conversion.
  for (size_t i = 0; i < split; ++i) wrong_before += std::abs(w.sample(i, 0) * 32768 - before[i * 2]) > 2;
  for (size_t i = 0; i < after; ++i) wrong_after += std::abs(w.sample(split + i, 0) * 32768 - next[i * 2]) > 2;
  EXPECT_EQ(wrong_before, 0u);
  EXPECT_EQ(wrong_after, 0u) << "old sound played after the stop";
}
