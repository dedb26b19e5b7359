// The FFmpeg decoders on clips made at test time: what comes out of the
// frame queues. The media is opened directly here, so the decoders are seen
// without the demuxer.
#include "PlayCore/ffmpeg/decode/decoder.h"
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/ffmpeg/play/video_timing.h"
#include "tests/PlayCore/ffmpeg/support/media_clips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace zorvi;

namespace {

// What one run of decode_file produced, with each frame queue split into data payloads and
// markers. The payload pointers keep the frames alive after the queues are emptied.
struct decoded {
  std::vector<payload_ptr> video, audio, subtitles;
  std::vector<int> video_markers, audio_markers;  // kinds of the bare payloads
  audio_setup audio_open;                          // what the audio-open marker hands over
};

// Returns null on failure. avformat_open_input frees the context itself when it fails, but after a
// failed avformat_find_stream_info the context is still open and has to be closed here.
format_context_ptr open_direct(const std::string& path) {
  AVFormatContext* ic = nullptr;
  if (avformat_open_input(&ic, path.c_str(), nullptr, nullptr) < 0) return nullptr;
  if (avformat_find_stream_info(ic, nullptr) < 0) {
    avformat_close_input(&ic);
    return nullptr;
  }
  return share_format_context(ic);
}

// Puts the media into every slot the decoders use and selects the best
// stream of each type, as the demuxer does.
void attach(play_context& ctx, const format_context_ptr& ic) {
  for (int slot = 0; slot < slot_count; ++slot) ctx.set_format_context(slot, ic);
  const int a = av_find_best_stream(ic.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  const int v = av_find_best_stream(ic.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  // The subtitle search is tied to the audio stream, or to the video stream when there is no
  // audio, so that a subtitle of the same program is preferred.
  const int s = av_find_best_stream(ic.get(), AVMEDIA_TYPE_SUBTITLE, -1, a >= 0 ? a : v, nullptr, 0);
  // av_find_best_stream reports a missing type with a negative error code, which is stored as
  // plain -1, the index that stands for no stream.
  ctx.set_stream_index(slot_demuxer, stream_audio, a < 0 ? -1 : a);
  ctx.set_stream_index(slot_demuxer, stream_video, v < 0 ? -1 : v);
  ctx.set_stream_index(slot_demuxer, stream_subtitle, s < 0 ? -1 : s);
}

// Takes the packet through its queue instead of handing it straight to the decoder, because the
// decoder judges packets by the queue's serial. The pop yields the oldest item, so the queue has
// to be empty on entry for the decoder to get this very packet.
void feed(payload_queue& q, decoder* dec, std::unique_ptr<payload> p) {
  ASSERT_EQ(q.push(std::move(p), 1), 0);
  payload_ptr out;
  ASSERT_EQ(q.pop(out, 0), 1);
  dec->decode(out.get());
}

// Empties the queue without waiting: the loop ends at the first pop that yields nothing. Data
// payloads are returned in queue order, and the kinds of all others go to markers if the caller
// wants them.
std::vector<payload_ptr> take_all(payload_queue& q, std::vector<int>* markers, audio_setup* setup = nullptr) {
  std::vector<payload_ptr> items;
  payload_ptr p;
  while (q.pop(p, 0) == 1) {
    if (p->kind == kind_data)
      items.push_back(p);
    else if (markers)
      markers->push_back(p->kind);
    // The setup is copied out now, because the next pop replaces p.
    if (p->kind == kind_audio_open && setup) *setup = static_cast<audio_open_marker&>(*p).setup;
  }
  return items;
}

// Opens every selected stream, decodes the whole file and drains the decoders.
decoded decode_file(play_context& ctx, const std::string& path) {
  decoded out;
  format_context_ptr ic = open_direct(path);
  EXPECT_TRUE(ic) << path;
  if (!ic) return out;
  attach(ctx, ic);
  const int a = ctx.get_stream_index(slot_demuxer, stream_audio);
  const int v = ctx.get_stream_index(slot_demuxer, stream_video);
  const int s = ctx.get_stream_index(slot_demuxer, stream_subtitle);
  // An index of -1 means that the clip has no stream of that type; its decoder is then neither
  // opened here nor drained below.
  if (a >= 0) {
    EXPECT_EQ(ctx.get_audio_decoder()->open(a), 0);
  }
  if (v >= 0) {
    EXPECT_EQ(ctx.get_video_decoder()->open(v), 0);
  }
  if (s >= 0) {
    EXPECT_EQ(ctx.get_subtitle_decoder()->open(s), 0);
  }

  for (;;) {
    auto p = std::make_unique<av_packet>();
    if (av_read_frame(ic.get(), p->pkt) < 0) break;
    // The index is read before p is moved into a queue. Packets of streams that were not selected
    // match no branch and are freed with p.
    const int index = p->pkt->stream_index;
    if (index == a) {
      feed(ctx.audio_packets, ctx.get_audio_decoder(), std::move(p));
    } else if (index == v) {
      feed(ctx.video_packets, ctx.get_video_decoder(), std::move(p));
    } else if (index == s) {
      feed(ctx.subtitle_packets, ctx.get_subtitle_decoder(), std::move(p));
    }
  }
  // A packet without data tells the decoder that its stream has ended, so it gives out the frames
  // it still holds. Without it, pictures held back for reordering would be missing from the
  // counts.
  auto null_packet = [](int index) {
    auto p = std::make_unique<av_packet>();
    p->pkt->stream_index = index;
    return p;
  };
  if (a >= 0) feed(ctx.audio_packets, ctx.get_audio_decoder(), null_packet(a));
  if (v >= 0) feed(ctx.video_packets, ctx.get_video_decoder(), null_packet(v));
  out.audio = take_all(ctx.audio_frames, &out.audio_markers, &out.audio_open);
  out.video = take_all(ctx.video_frames, &out.video_markers);
  out.subtitles = take_all(ctx.subtitle_frames, nullptr);
  return out;
}

void expect_rising_from_zero(const std::vector<payload_ptr>& frames, double last_at_least) {
  ASSERT_FALSE(frames.empty());
  const double first = static_cast<av_frame*>(frames.front().get())->pts;
  EXPECT_NEAR(first, 0.0, 0.05);
  // Starting at -1 lets a first stamp of 0, or one slightly below it, pass the strict comparison.
  double previous = -1.0;
  for (const auto& p : frames) {
    const double pts = static_cast<av_frame*>(p.get())->pts;
    ASSERT_FALSE(std::isnan(pts));
    EXPECT_GT(pts, previous);
    previous = pts;
  }
  EXPECT_GE(previous, last_at_least);
}

}  // namespace

TEST(Decoders, H264AndAacGiveEveryPictureAndTimedAudio) {
  play_context ctx;
  decoded d = decode_file(ctx, test_media::h264_aac_mp4());
  // The clip has 25 pictures of 0.04 seconds, so the last one starts at 24 * 0.04 = 0.96, just
  // above the bound of 0.9 used next.
  ASSERT_EQ(d.video.size(), 25u);
  expect_rising_from_zero(d.video, 0.9);
  auto* first = static_cast<av_frame*>(d.video.front().get());
  EXPECT_EQ(first->picture.width, 160);
  EXPECT_EQ(first->picture.height, 120);
  EXPECT_EQ(first->picture.format, AV_PIX_FMT_YUV420P);
  ASSERT_NE(first->picture.data[0], nullptr);
  EXPECT_DOUBLE_EQ(first->duration, 0.04);
  // Audio stamps come from the stream's time base: none may collapse to 0.
  expect_rising_from_zero(d.audio, 0.9);
  int samples = 0;
  for (const auto& p : d.audio) samples += static_cast<av_frame*>(p.get())->frame->nb_samples;
  // One second at 44100 Hz. The tolerance equals two AAC frames of 1024 samples, as priming and
  // padding can shift the total.
  EXPECT_NEAR(samples, 44100, 2048);
  EXPECT_EQ(static_cast<av_frame*>(d.audio.front().get())->frame->time_base.den, 44100);

  // Each frame queue starts with a flush marker and the stream index; audio
  // then asks the render thread to open the output.
  EXPECT_EQ(d.video_markers, (std::vector<int>{kind_flush, kind_stream_index}));
  EXPECT_EQ(d.audio_markers, (std::vector<int>{kind_flush, kind_stream_index, kind_audio_open}));
  // Opening a stream records its index in the decoder's own slot, so it has to agree with what the
  // demuxer slot selected.
  EXPECT_EQ(ctx.get_stream_index(slot_video_decoder, stream_video), ctx.get_stream_index(slot_demuxer, stream_video));
  // A drained decoder notes the serial it has finished. It equals the queue's serial here because
  // no flush came after the last packet.
  EXPECT_EQ(ctx.audio_decode.audio_finished_serial, ctx.audio_packets.serial());
  EXPECT_EQ(ctx.video_decode.video_finished_serial, ctx.video_packets.serial());
}

TEST(Decoders, Vp9AndOpusDecode) {
  play_context ctx;
  decoded d = decode_file(ctx, test_media::vp9_opus_mkv());
  EXPECT_EQ(d.video.size(), 25u);
  expect_rising_from_zero(d.video, 0.9);
  ASSERT_FALSE(d.audio.empty());
  EXPECT_GE(static_cast<av_frame*>(d.audio.back().get())->pts, 0.9);
  EXPECT_EQ(d.audio_open.target.freq, 48000);
}

TEST(Decoders, BitmapSubtitlesCarryTheirTimes) {
  const std::string clip = test_media::mpeg2_dvdsub_ps();
  ASSERT_FALSE(clip.empty());
  play_context ctx;
  decoded d = decode_file(ctx, clip);
  EXPECT_GE(d.video.size(), 24u);
  ASSERT_EQ(d.subtitles.size(), 2u);
  auto* first = static_cast<av_subtitle*>(d.subtitles[0].get());
  auto* second = static_cast<av_subtitle*>(d.subtitles[1].get());
  // In an AVSubtitle, format 0 means graphics, so the rectangles carry pictures with a width and
  // height instead of text.
  EXPECT_EQ(first->sub.format, 0);
  ASSERT_EQ(first->sub.num_rects, 1u);
  EXPECT_GT(first->sub.rects[0]->w, 0);
  EXPECT_EQ(first->sub.rects[0]->type, SUBTITLE_BITMAP);
  // MPEG-PS starts its clock at an offset; the gap between the two is kept.
  EXPECT_NEAR(second->pts - first->pts, 0.4, 0.01);
}

TEST(Decoders, TextSubtitlesAreDecodedAndDropped) {
  const std::string clip = test_media::text_subtitles_mkv();
  ASSERT_FALSE(clip.empty());
  play_context ctx;
  decoded d = decode_file(ctx, clip);
  EXPECT_EQ(d.video.size(), 25u);
  // The recorded index proves that the subtitle decoder was open, so the empty list below comes
  // from dropping the text and not from a decoder that never ran.
  EXPECT_GE(ctx.get_stream_index(slot_subtitle_decoder, stream_subtitle), 0);  // opened
  EXPECT_TRUE(d.subtitles.empty());
}

TEST(Decoders, AudioTargetFollowsTheChannelCount) {
  struct row {
    std::string clip;
    int channels;
  } rows[] = {{test_media::mp3_only(), 1}, {test_media::audio_51(), 6}, {test_media::audio_71(), 8}};
  for (const auto& r : rows) {
    play_context ctx;
    decoded d = decode_file(ctx, r.clip);
    EXPECT_FALSE(d.audio.empty()) << r.clip;
    EXPECT_TRUE(d.video.empty());
    const audio_setup& a = d.audio_open;
    EXPECT_EQ(a.target.channels, r.channels) << r.clip;
    EXPECT_EQ(a.target.ch_layout.nb_channels, r.channels);
    EXPECT_EQ(a.target.fmt, AV_SAMPLE_FMT_S16);
    // A 16-bit sample takes 2 bytes, so six channels give a frame size of 12 and a buffer of 1024
    // * 6 * 2 = 12288 bytes. The threshold below is the time it takes to play two such buffers.
    EXPECT_EQ(a.target.frame_size, 2 * r.channels);
    EXPECT_EQ(a.hw_buf_size, 1024 * r.channels * 2);
    // This is the 20th root of 0.01: after 20 steps a value's weight has fallen to one percent.
    EXPECT_NEAR(a.diff_avg_coef, std::exp(std::log(0.01) / 20), 1e-12);  // about 0.794
    EXPECT_DOUBLE_EQ(a.diff_threshold, 2.0 * a.hw_buf_size / a.target.bytes_per_sec);
  }
}

TEST(Decoders, OpenRefusesWrongStreamsAndUnknownForcedNames) {
  format_context_ptr ic = open_direct(test_media::h264_aac_mp4());
  ASSERT_TRUE(ic);
  const int v = av_find_best_stream(ic.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int a = av_find_best_stream(ic.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);

  play_context ctx;
  EXPECT_EQ(ctx.get_audio_decoder()->open(a), -1);  // no format context yet
  attach(ctx, ic);
  // A video index given to the audio decoder is refused, and the refusal leaves no stream index
  // behind. An index beyond the last stream fails in the same way, and close then has nothing to
  // close.
  EXPECT_EQ(ctx.get_audio_decoder()->open(v), -1);
  EXPECT_EQ(ctx.get_audio_decoder()->stream_index(), -1);
  EXPECT_EQ(ctx.get_audio_decoder()->open(99), -1);
  EXPECT_EQ(ctx.get_audio_decoder()->close(), -1);
  EXPECT_EQ(ctx.get_video_decoder()->decode(nullptr), -1);

  play_settings forced;
  forced.video_codec_name = "no_such_decoder";
  play_context ctx2(forced);
  attach(ctx2, ic);
  EXPECT_EQ(ctx2.get_video_decoder()->open(v), -1);
  // The forced name concerns video only, so audio in the same context still opens. Closing it
  // takes back the selection: the slot returns to -1, and the stream is set to be discarded so
  // that av_read_frame skips its packets.
  EXPECT_EQ(ctx2.get_audio_decoder()->open(a), 0);
  EXPECT_EQ(ctx2.get_audio_decoder()->close(), 0);
  EXPECT_EQ(ctx2.get_stream_index(slot_audio_decoder, stream_audio), -1);
  EXPECT_EQ(ic->streams[a]->discard, AVDISCARD_ALL);

  EXPECT_EQ(create_audio_decoder(1), nullptr);
  EXPECT_EQ(create_video_decoder(2), nullptr);
  EXPECT_EQ(create_subtitle_decoder(-1), nullptr);
}

TEST(Decoders, PacketsFromBeforeAFlushAreDroppedAndTheDecoderRecovers) {
  format_context_ptr ic = open_direct(test_media::h264_aac_mp4());
  ASSERT_TRUE(ic);
  play_context ctx;
  attach(ctx, ic);
  const int a = ctx.get_stream_index(slot_demuxer, stream_audio);
  ASSERT_EQ(ctx.get_audio_decoder()->open(a), 0);
  take_all(ctx.audio_frames, nullptr);

  std::vector<std::unique_ptr<av_packet>> packets;
  for (;;) {
    auto p = std::make_unique<av_packet>();
    if (av_read_frame(ic.get(), p->pkt) < 0) break;
    if (p->pkt->stream_index == a) packets.push_back(std::move(p));
  }
  ASSERT_GT(packets.size(), 10u);
  auto old = std::make_shared<av_packet>();
  // A second reference to the same data, so that packets[3] can still be fed after the flush.
  av_packet_ref(old->pkt, packets[3]->pkt);
  ASSERT_EQ(ctx.audio_packets.push(old, 1), 0);
  // The flush gives the queue a new serial. The old packet is still in the queue and is popped
  // first, but its serial no longer matches, so decoding it must yield no frame.
  ASSERT_EQ(ctx.audio_packets.push_flush(), 0);  // a seek happened
  payload_ptr out;
  ASSERT_EQ(ctx.audio_packets.pop(out, 0), 1);
  ctx.get_audio_decoder()->decode(out.get());
  EXPECT_TRUE(take_all(ctx.audio_frames, nullptr).empty());

  ASSERT_EQ(ctx.audio_packets.pop(out, 0), 1);
  ctx.get_audio_decoder()->decode(out.get());  // the flush marker
  // Drain, then data again: the decoder takes new packets after a drain.
  feed(ctx.audio_packets, ctx.get_audio_decoder(), std::make_unique<av_packet>());
  // After a drain an FFmpeg decoder refuses input until its buffers are flushed, so frames from
  // these six packets show that it was reset.
  for (size_t i = 0; i < 6; ++i) feed(ctx.audio_packets, ctx.get_audio_decoder(), std::move(packets[i]));
  auto frames = take_all(ctx.audio_frames, nullptr);
  EXPECT_GE(frames.size(), 4u);
  for (const auto& f : frames) EXPECT_EQ(f->serial, ctx.audio_packets.serial());
}

TEST(VideoTiming, TimeStampChoiceAndEarlyDrop) {
  // The first argument picks the stamp: -1 the first, 0 the second, 1 the third. The three values
  // differ so that a mix-up shows.
  EXPECT_EQ(choose_picture_pts(-1, 10, 20, 30), 10);
  EXPECT_EQ(choose_picture_pts(0, 10, 20, 30), 20);
  EXPECT_EQ(choose_picture_pts(1, 10, 20, 30), 30);

  struct row {
    double diff;
    bool same_serial, waiting, dropped;
  } rows[] = {
      {-0.2, true, true, true},    // late
      {0.1, true, true, false},    // early pictures are kept
      {NAN, true, true, false},    // no clock yet
      {-11.0, true, true, false},  // beyond the no-sync threshold
      {-0.2, false, true, false},  // an old serial
      {-0.2, true, false, false},  // nothing waits behind it
  };
  // A picture is dropped only if it is late by less than the limit of 10, belongs to the current
  // serial and has another one waiting behind it.
  for (const auto& r : rows)
    EXPECT_EQ(drop_early(r.diff, 10, 0.0, r.same_serial, r.waiting), r.dropped) << r.diff;
}

TEST(VideoTiming, TargetDelayFollowsTheMasterClock) {
  sync_limits limits;  // thresholds 0.01 .. 0.1, frame dup 0.1
  struct row {
    double delay, diff, expected;
  } rows[] = {
      {0.04, -0.05, 0.0},   // audio ahead: show at once
      {0.04, 0.05, 0.08},   // audio behind: doubled
      {0.15, 0.12, 0.27},   // long frame: the difference is added
      {0.15, 0.05, 0.15},   // within the threshold of a long frame
      {0.04, 0.005, 0.04},  // within the threshold
      {0.04, NAN, 0.04},
  };
  // The expected values fit a threshold equal to the delay held between 0.01 and 0.1. A difference
  // of 0.05 therefore doubles the delay of 0.04 but leaves 0.15 alone, whose threshold is 0.1. At
  // -0.05 the sum 0.04 - 0.05 is negative and becomes 0.
  for (const auto& r : rows) EXPECT_NEAR(target_delay(r.delay, r.diff, limits), r.expected, 1e-12) << r.diff;
}
