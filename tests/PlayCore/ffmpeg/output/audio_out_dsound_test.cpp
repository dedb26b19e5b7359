/*
 * Checks the "dsound" output without sound hardware: the format and volume conversions as plain
 * functions, and the output itself on a null sink or on one that writes a WAV file. A test picks
 * the sink through an environment variable that open_output sets just for the time of init.
 * Null-sink tests look at state, such as free space, delay and log lines, while WAV tests play a
 * tone, close the output and then analyse the file for pitch, length, gaps and peak. Most sizes
 * follow from 44100 Hz, two channels and 16 bits: 4 bytes a frame and 176400 bytes a second.
 */
#include "PlayCore/ffmpeg/output/audio_format_codes.h"
#include "PlayCore/ffmpeg/output/audio_out.h"
#include "tests/PlayCore/ffmpeg/support/debug_capture.h"
#include "tests/PlayCore/ffmpeg/support/output_feeder.h"
#include "tests/platform/support/temp_folder.h"
#include "tests/platform/support/tone_feeder.h"
#include "tests/platform/support/wav_analysis.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <thread>

extern "C" {
#include <libavutil/samplefmt.h>
}

using namespace std::chrono_literals;

namespace {

// Gives the output back when init returned 0 and null otherwise. Callers that care why pass rc,
// which receives the result in both cases.
std::unique_ptr<zorvi::audio_out> open_output(const std::string& sink, int rate, int channels,
                                              AVSampleFormat fmt = AV_SAMPLE_FMT_S16, int* rc = nullptr) {
  // The sink is chosen at init; later tests see the environment as it was.
  velor_test::Scoped_Env choice("VELOR_AUDIO_SINK", sink);
  std::unique_ptr<zorvi::audio_out> out = zorvi::create_audio_out("dsound");
  int r = out->init(rate, channels, fmt, 0);
  if (rc) *rc = r;
  return r == 0 ? std::move(out) : nullptr;
}

// Plays one second of tone at the volume into a WAV file and analyses it. The inner block closes
// the output before the file is read. A step that fails returns an empty report, which the callers
// catch by checking found.
wav_test::tone_report record_tone(const std::string& path, int volume, double amplitude) {
  wav_test::tone_spec tone;
  tone.amplitude = amplitude;
  std::vector<int16_t> pcm = wav_test::make_tone(tone, tone.rate);
  std::vector<int16_t> copy = pcm;
  {
    auto out = open_output("wav:" + path, tone.rate, tone.channels);
    if (!out) return {};
    int lr[2] = {volume, volume};
    out->control(zorvi::ao_control_set_volume, lr);
    if (!engine_test::play_through(*out, pcm)) return {};
  }
  // Volume has to be applied to a copy inside the output, since the caller still owns the samples
  // it passed in.
  EXPECT_EQ(pcm, copy) << "the caller's samples were changed";
  wav_test::wav_data w;
  if (!wav_test::read_wav(path, w)) return {};
  return wav_test::analyse_tone(w);
}

}  // namespace

TEST(AudioOutFactory, MakesDsoundByNameOnly) {
  EXPECT_NE(zorvi::create_audio_out("dsound"), nullptr);
  EXPECT_EQ(zorvi::create_audio_out("alsa"), nullptr);
  EXPECT_EQ(zorvi::create_audio_out(""), nullptr);
  EXPECT_EQ(zorvi::create_audio_out(nullptr), nullptr);
  EXPECT_EQ(zorvi::default_audio_out_list(), std::vector<std::string>{"dsound"});
}

TEST(AudioFormatCodes, MapsFfmpegFormatsNamesAndResults) {
  engine_test::debug_capture debug;
  struct { int av; int code; } formats[] = {
      {AV_SAMPLE_FMT_U8, 3}, {AV_SAMPLE_FMT_S16, 9}, {AV_SAMPLE_FMT_S32, 0x19},
      {AV_SAMPLE_FMT_FLT, 0x1D}, {AV_SAMPLE_FMT_DBL, -1}, {AV_SAMPLE_FMT_S16P, -1},
  };
  for (const auto& f : formats) EXPECT_EQ(zorvi::samplefmt2affmt(f.av), f.code) << f.av;
  EXPECT_TRUE(debug.has("Unsupported AVSampleFormat 4\n"));

  struct { int code; const char* name; } names[] = {
      {0x109, "ac3le"}, {0x108, "ac3be"}, {0x189, "iec61937le"}, {9, "s16le"}, {3, "u8"},
      {0x11, "s24le"}, {0x1D, "floatle"}, {0x1C, "floatbe"}, {0x40, "mulaw"}, {7, "??"},
  };
  for (const auto& n : names) EXPECT_STREQ(zorvi::af_fmt2str_short(n.code), n.name) << n.code;

  EXPECT_STREQ(zorvi::dserr2str(platform::ds_ok), "DS_OK");
  EXPECT_STREQ(zorvi::dserr2str(platform::dserr_bufferlost), "DSERR_BUFFERLOST");
  EXPECT_STREQ(zorvi::dserr2str(platform::dserr_nodriver), "DSERR_NODRIVER");
  EXPECT_STREQ(zorvi::dserr2str(12345), "unknown");
}

// Attenuation is in hundredths of a decibel, 2000 * log10(volume / 100), cut toward zero: 50 gives
// -602.06 and so -602, 99 gives -8.7 and so -8. Zero and below are pinned to -10000, and anything
// from 100 up to 0, since this scale can only make sound quieter.
TEST(AudioFormatCodes, VolumeBecomesAttenuation) {
  struct { int volume; int32_t attenuation; } cases[] = {
      {-5, -10000}, {0, -10000}, {1, -4000}, {10, -2000}, {50, -602}, {99, -8}, {100, 0}, {150, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(zorvi::volume_to_attenuation(c.volume), c.attenuation) << c.volume;
}

// One and two channels use the plain PCM tag 1. From three on it is the extensible tag 0xFFFE with
// 22 extra bytes and a speaker mask that has one bit for each channel, as 0x33 has four. The frame
// size is channels * bits / 8: two channels of 24 bits make 6 bytes.
TEST(AudioFormatCodes, WaveFormatPerChannelCount) {
  struct { int code, channels; uint16_t tag, align, bits, extra; uint32_t mask; } cases[] = {
      {3, 2, 1, 2, 8, 0, 0},          {9, 1, 1, 2, 16, 0, 0},        {9, 2, 1, 4, 16, 0, 0},
      {0x11, 2, 1, 6, 24, 0, 0},      {9, 3, 0xFFFE, 6, 16, 22, 0xB}, {9, 4, 0xFFFE, 8, 16, 22, 0x33},
      {9, 5, 0xFFFE, 10, 16, 22, 0x3B}, {9, 6, 0xFFFE, 12, 16, 22, 0x3F}, {0x109, 2, 0x92, 4, 16, 0, 0},
  };
  for (const auto& c : cases) {
    platform::wave_format f = zorvi::make_wave_format(c.code, c.channels, 48000);
    SCOPED_TRACE(testing::Message() << "code " << c.code << " channels " << c.channels);
    EXPECT_EQ(f.format_tag, c.tag);
    EXPECT_EQ(f.block_align, c.align);
    EXPECT_EQ(f.bits_per_sample, c.bits);
    EXPECT_EQ(f.avg_bytes_per_sec, 48000u * c.align);
    EXPECT_EQ(f.extra_size, c.extra);
    EXPECT_EQ(f.channel_mask, c.mask);
    // The valid bits and the sub-format belong to the extensible form, so they are checked just
    // for the rows that have extra bytes.
    if (c.extra) {
      EXPECT_EQ(f.valid_bits_per_sample, c.bits);
      EXPECT_TRUE(f.sub_format_pcm);
    }
  }
}

// The float row falls back to 16 bits and so gets the size of 16-bit stereo, 176400. Six planar
// 16-bit channels give 44100 * 6 * 2 = 529200. The refused rows return before a buffer exists, so
// their size is 0 and is not looked at.
TEST(AudioOutDsound, InitSizesOneSecondAndRefusesWhatItCannotPlay) {
  struct {
    AVSampleFormat fmt;
    int channels;
    int rc;
    int buffer;  // bytes of one second
    const char* text;
  } cases[] = {
      {AV_SAMPLE_FMT_U8, 2, 0, 88200, "ao_dsound: Buffersize:88200 bytes (1000 msec)\n"},
      {AV_SAMPLE_FMT_S16, 2, 0, 176400, "ao_dsound: Samplerate:44100Hz Channels:2 Format:s16le\n"},
      {AV_SAMPLE_FMT_FLT, 2, 0, 176400,
       "ao_dsound: format floatle not supported defaulting to Signed 16-bit Little-Endian\n"},
      {AV_SAMPLE_FMT_S16P, 6, 0, 529200, "ao_dsound: secondary (stream)buffer created\n"},
      {AV_SAMPLE_FMT_S16, 7, -3, 0, "ao_dsound: 8 channel audio not yet supported\n"},
      {AV_SAMPLE_FMT_DBL, 2, -2, 0, "Unsupported AVSampleFormat 4\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.fmt << " channels " << c.channels);
    engine_test::debug_capture debug;
    // 1 is no result expected in the table, so a result that was not handed back would show.
    int rc = 1;
    auto out = open_output("null", 44100, c.channels, c.fmt, &rc);
    EXPECT_EQ(rc, c.rc);
    EXPECT_TRUE(debug.has(c.text));
    if (rc == 0) {
      ASSERT_NE(out, nullptr);
      // Bytes of one second divided by the rate give the frame, 176400 / 44100 = 4. An empty
      // output offers one frame less than its buffer, here 176396.
      int frame = c.buffer / 44100;
      EXPECT_EQ(out->get_space(), c.buffer - frame) << "one second less one sample frame";
      EXPECT_EQ(out->is_empty(), 1);
    } else {
      EXPECT_TRUE(debug.has("ao_dsound: DirectSound uninitialized\n"));
    }
  }
}

TEST(AudioOutDsound, InitFailsWithoutADevice) {
  engine_test::debug_capture debug;
  int rc = 0;
  // A sink name that is not known counts as having no sound device at all, so init stops at its
  // first step with -1.
  EXPECT_EQ(open_output("speaker", 44100, 2, AV_SAMPLE_FMT_S16, &rc), nullptr);
  EXPECT_EQ(rc, -1);
  EXPECT_TRUE(debug.has("ao_dsound: cannot load DSOUND.DLL\n"));

  // The pulse sink is known but its server cannot be reached. Init gets further and fails with -5,
  // when the stream buffer is to be made.
  velor_test::Scoped_Env no_server("PULSE_SERVER", "unix:/nonexistent/velor-no-server");
  EXPECT_EQ(open_output("pulse", 44100, 2, AV_SAMPLE_FMT_S16, &rc), nullptr);
  EXPECT_EQ(rc, -5);
  EXPECT_TRUE(debug.has("ao_dsound: cannot create secondary (stream)buffer (DSERR_NODRIVER)\n"));
}

// Walks one output through its states in order: filled but silent, playing, paused, resumed and
// reset. Each step builds on the bytes left by the one before, so the steps cannot be moved.
TEST(AudioOutDsound, StartsAt21PercentAndPausesResumesResets) {
  engine_test::debug_capture debug;
  auto out = open_output("null", 44100, 2);
  ASSERT_NE(out, nullptr);
  const int second = 176400;
  std::vector<unsigned char> pcm(second, 0);
  // 20 percent: buffered sound, not yet playing.
  EXPECT_EQ(out->play(pcm.data(), second / 5, 0), second / 5);
  // 35280 bytes are 0.2 seconds. They count as written, so the output is not empty, but playing
  // has not begun and the delay stands still, which is what allows exact comparisons here.
  EXPECT_EQ(out->is_buffered(), 0);
  EXPECT_EQ(out->is_empty(), 0);
  EXPECT_DOUBLE_EQ(out->get_delay(), 0.2);
  EXPECT_EQ(out->get_space(), second - second / 5 - 4);
  EXPECT_FALSE(debug.has("audio_out_dsound::write_buffer: restore playing..."));
  // 21 percent starts it. (Once it plays, what is buffered shrinks with the
  // clock, so is_buffered() is no longer a fixed value to compare.)
  EXPECT_EQ(out->play(pcm.data(), second / 100, 0), second / 100);
  // The further 1764 bytes bring the fill to 37044, 21 percent of the buffer, and the log line
  // shows that writing them started the sound.
  EXPECT_TRUE(debug.has("audio_out_dsound::write_buffer: restore playing..."));
  // One deadline of 10 seconds serves both waits in this test. It keeps a cursor that stands still
  // from hanging the run; the check after each loop then fails.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (out->get_delay() >= 0.2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
  EXPECT_LT(out->get_delay(), 0.2) << "the play cursor moves";

  out->pause();
  EXPECT_TRUE(debug.has("audio_out_dsound::stop called"));
  // Read after the pause, so the value is final. It must be the same 20 ms later, and after resume
  // it must fall again from this very point.
  double paused = out->get_delay();
  std::this_thread::sleep_for(20ms);
  EXPECT_DOUBLE_EQ(out->get_delay(), paused);
  EXPECT_EQ(out->resume(), 0);
  while (out->get_delay() >= paused && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
  EXPECT_LT(out->get_delay(), paused);

  out->reset();
  EXPECT_TRUE(debug.has("audio_out_dsound::reset called"));
  EXPECT_EQ(out->is_empty(), 1);
  // Reset throws the buffered sound away, so the whole buffer less one frame of 4 bytes is free
  // again.
  EXPECT_EQ(out->get_space(), second - 4);
}

// The play-out of an ended play's last sound waits on the output's cursor
// while the next play may take the output over and close it at its own stop:
// the wait then ends at once, long before the sound's length.
TEST(AudioOutDsound, APlayOutWhoseOutputIsClosedMeanwhileEndsAtOnce) {
  auto out = open_output("null", 44100, 2);
  ASSERT_NE(out, nullptr);
  const int second = 176400;
  // 0.9 seconds of silence. Left alone, the play-out would take about that long, well over the 500
  // ms allowed below.
  std::vector<unsigned char> pcm(second * 9 / 10, 0);
  ASSERT_EQ(out->play(pcm.data(), static_cast<int>(pcm.size()), 0), static_cast<int>(pcm.size()));
  const auto started = std::chrono::steady_clock::now();
  std::thread tail([&] { out->play_out([] { return false; }); });
  // Gives the other thread time to get into its wait before the output is closed under it.
  std::this_thread::sleep_for(50ms);
  // uninit(1) closes at once and must wake the waiting play_out. With 0, as the drain test below
  // uses it, the written sound is played to its end first.
  out->uninit(1);
  // The thread uses the output through a reference, so it has to be joined before the output goes
  // out of scope.
  tail.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);
}

TEST(AudioOutDsound, ControlsVolumeAndMute) {
  engine_test::debug_capture debug;
  auto out = open_output("null", 44100, 2);
  ASSERT_NE(out, nullptr);
  int lr[2] = {0, 0};
  EXPECT_EQ(out->control(zorvi::ao_control_get_volume, lr), 0);
  EXPECT_EQ(lr[0], 100);
  EXPECT_EQ(lr[1], 100);
  // The two values differ on purpose: the first sets the volume for both sides, and reading back
  // gives 37 twice.
  int set[2] = {37, 0};
  EXPECT_EQ(out->control(zorvi::ao_control_set_volume, set), 0);
  out->control(zorvi::ao_control_get_volume, lr);
  EXPECT_EQ(lr[0], 37);
  EXPECT_EQ(lr[1], 37);

  int on = 1, off = 0, mute = -1;
  out->control(zorvi::ao_control_set_mute, &on);
  out->control(zorvi::ao_control_set_mute, &on);
  // Muting an output that is already muted does nothing, so two calls leave one log line.
  EXPECT_EQ(debug.count("set mute use IDirectSoundBuffer_SetVolume -10000"), 1u);
  out->control(zorvi::ao_control_get_mute, &mute);
  EXPECT_EQ(mute, 1);
  out->control(zorvi::ao_control_set_mute, &off);
  out->control(zorvi::ao_control_get_mute, &mute);
  EXPECT_EQ(mute, 0);
  // 3 is a control the output does not know; it answers -1.
  EXPECT_EQ(out->control(3, lr), -1);
}

// Plays two seconds through a buffer that holds one, so the samples have to go in piece by piece
// while earlier ones are played. The output must be empty before it is closed, which shows that
// the end of stream drained it.
TEST(AudioOutDsound, ToneIsPlayedWholeAndEndOfStreamDrainsIt) {
  wav_test::temp_folder tmp;
  std::string path = tmp.file("tone.wav");
  engine_test::debug_capture debug;
  wav_test::tone_spec tone;  // 1 kHz at 44100 Hz, stereo
  {
    auto out = open_output("wav:" + path, tone.rate, tone.channels);
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(engine_test::play_through(*out, wav_test::make_tone(tone, 2 * tone.rate)));
    EXPECT_TRUE(debug.has("audio_out_dsound::notify_eof()"));
    EXPECT_EQ(out->is_empty(), 1);
  }
  wav_test::wav_data w;
  ASSERT_TRUE(wav_test::read_wav(path, w));
  wav_test::tone_report r = wav_test::analyse_tone(w);
  ASSERT_TRUE(r.found);
  EXPECT_NEAR(r.frequency, 1000.0, 10.0);
  // The margin is 0.002 * 44100, about 88 frames or 2 ms. A block lost at either end of the tone
  // would exceed it.
  EXPECT_NEAR(double(r.length()), 2.0 * tone.rate, 0.002 * tone.rate);
  EXPECT_LE(r.longest_gap, 2u) << "ending at frame " << r.gap_end << " of " << r.first << ".." << r.last;
  EXPECT_NEAR(r.peak, 0.5, 0.01);
}

// Above 100 the attenuation scale has nothing left to give, so the samples themselves are
// multiplied.
TEST(AudioOutDsound, VolumeFiftyHalvesAndAboveHundredAmplifiesInTheOutput) {
  wav_test::temp_folder tmp;
  wav_test::tone_report half = record_tone(tmp.file("v50.wav"), 50, 0.8);
  ASSERT_TRUE(half.found);
  EXPECT_NEAR(half.peak, 0.4, 0.01);
  wav_test::tone_report loud = record_tone(tmp.file("v150.wav"), 150, 0.5);
  ASSERT_TRUE(loud.found);
  // The gain for 150 is a fraction of 256: 382 / 256 is about 1.49, so a peak of 0.5 becomes about
  // 0.746.
  EXPECT_NEAR(loud.peak, 0.5 * 382 / 256, 0.01);
  // Extreme volumes are clamped to 0..1000: the loudest saturates, nothing wraps.
  wav_test::tone_report top = record_tone(tmp.file("vmax.wav"), 2147483647, 0.5);
  ASSERT_TRUE(top.found);
  EXPECT_NEAR(top.peak, 1.0, 0.01);
  // The smallest int is written as a subtraction because 2147483648 does not fit an int. It is
  // clamped to 0, which is silence, so no tone may be found.
  EXPECT_FALSE(record_tone(tmp.file("vmin.wav"), -2147483647 - 1, 0.5).found);
}

TEST(AudioOutDsound, VolumeIsKeptInItsRange) {
  auto out = open_output("null", 44100, 2);
  ASSERT_NE(out, nullptr);
  for (int asked : {-2147483647 - 1, -1, 0, 1000, 1001, 2147483647}) {
    int set[2] = {asked, asked};
    out->control(zorvi::ao_control_set_volume, set);
    // -7 lies outside the range 0 to 1000, so a call that did not fill in the volume would be
    // noticed.
    int got[2] = {-7, -7};
    out->control(zorvi::ao_control_get_volume, got);
    EXPECT_EQ(got[0], std::clamp(asked, 0, 1000)) << asked;
  }
}

// Each channel carries a pitch of its own, so swapped channels show up as a wrong frequency. The
// pitches are 200 Hz apart and the margin is 1 percent, 13 Hz at most.
TEST(AudioOutDsound, SixChannelsKeepTheirOrder) {
  wav_test::temp_folder tmp;
  std::string path = tmp.file("six.wav");
  const int rate = 48000, channels = 6;
  const double freqs[channels] = {300, 500, 700, 900, 1100, 1300};
  // Samples are interleaved: frame i holds its six channels from index i * 6 on.
  std::vector<int16_t> pcm(static_cast<size_t>(rate) * channels);
  for (int i = 0; i < rate; ++i)
    for (int c = 0; c < channels; ++c)
      pcm[i * channels + c] = static_cast<int16_t>(std::lround(16000 * std::sin(2 * M_PI * freqs[c] * i / rate)));
  {
    auto out = open_output("wav:" + path, rate, channels);
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(engine_test::play_through(*out, pcm));
  }
  wav_test::wav_data w;
  ASSERT_TRUE(wav_test::read_wav(path, w));
  ASSERT_EQ(w.channels, channels);
  for (int c = 0; c < channels; ++c) {
    wav_test::tone_report r = wav_test::analyse_tone(w, c);
    EXPECT_NEAR(r.frequency, freqs[c], freqs[c] / 100) << "channel " << c;
  }
}

TEST(AudioOutDsound, UninitPlaysOutWhatWasWrittenAndNothingElse) {
  wav_test::temp_folder tmp;
  std::string path = tmp.file("drain.wav");
  wav_test::tone_spec tone;
  {
    auto out = open_output("wav:" + path, tone.rate, tone.channels);
    ASSERT_NE(out, nullptr);
    std::vector<int16_t> pcm = wav_test::make_tone(tone, tone.rate / 2);
    // play takes bytes while size() counts 16-bit samples, hence the factor 2. Half a second fits
    // into the buffer of one second, so a single call must accept all of it.
    ASSERT_EQ(out->play(pcm.data(), static_cast<int>(pcm.size() * 2), 0), static_cast<int>(pcm.size() * 2));
    // No end of stream is announced before this. Closing with 0 must by itself play the half
    // second that was written.
    out->uninit(0);
  }
  wav_test::wav_data w;
  ASSERT_TRUE(wav_test::read_wav(path, w));
  wav_test::tone_report r = wav_test::analyse_tone(w);
  ASSERT_TRUE(r.found);
  // Half a second is 22050 frames. Fewer would mean a cut tail, more that old buffer content was
  // played again.
  EXPECT_NEAR(double(r.length()), tone.rate / 2.0, 0.002 * tone.rate);
  EXPECT_LE(r.longest_gap, 2u);
}

// The expected values are those of an output just opened: nothing written, the whole buffer less
// one frame free, volume 100 and both offsets at 0.
TEST(AudioOutDsound, DumpWritesTheStateInOrder) {
  auto out = open_output("null", 44100, 2);
  ASSERT_NE(out, nullptr);
  std::ostringstream text;
  EXPECT_EQ(out->dump(text), 0);
  std::string s = text.str();
  size_t at = 0;
  for (const char* label : {" delay 0", "\tspace 176396", "\tbs 176400", " woff 0", "roff 0", "mfs 4", "\tdn 0",
                            " di 1", "\tvol 100", " mu 0", "\tsr 44100", " chs 2", "fmt 9", " bps 176400",
                            "\tobst 2048", " bsize 176400", "pts 0"}) {
    // Each search starts behind the previous hit, so a label that is present but out of order is
    // not found. This also keeps short labels from matching text further up.
    size_t found = s.find(label, at);
    ASSERT_NE(found, std::string::npos) << label << " in " << s;
    at = found + 1;
  }
}
