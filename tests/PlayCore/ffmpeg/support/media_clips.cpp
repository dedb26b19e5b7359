/*
 * Makes each clip on first request and hands later callers the same path. A clip function owns a
 * static flag and string, and under that flag make() runs the ffmpeg tool with its output in
 * folder(). A failed clip leaves the string empty, and that result is kept too, so it is not tried
 * again. Clips with subtitles first write a subtitle file into the same folder and then have
 * ffmpeg combine it with generated video.
 */
#include "media_clips.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace fs = std::filesystem;

namespace test_media {

namespace {

// When no folder of its own can be made, the clips go straight into /tmp, and the destructor then
// leaves that shared folder alone.
struct temp_folder {
  std::string path;
  temp_folder() {
    char tmpl[] = "/tmp/velor-media.XXXXXX";
    // mkdtemp replaces the X's in place, so the template must be a writable array and not a string
    // literal.
    const char* made = mkdtemp(tmpl);
    path = made ? made : "/tmp";
  }
  ~temp_folder() {
    // With an error code, a failed removal is ignored and does not throw out of the destructor.
    std::error_code ec;
    if (path != "/tmp") fs::remove_all(path, ec);
  }
};

// The flag and slot must be the statics of one clip function; sharing them between clips would
// return the first clip's path for both.
std::string once(std::once_flag& flag, std::string& slot, const std::string& name, const std::string& args) {
  std::call_once(flag, [&] { slot = make(name, args); });
  return slot;
}

// Writes a subtitle-only Matroska file with two DVD bitmap subtitles, at
// 0.2 s and 0.6 s; the ffmpeg tool cannot make bitmap subtitles from text.
bool write_dvdsub_mkv(const std::string& path) {
  const AVCodec* enc = avcodec_find_encoder(AV_CODEC_ID_DVD_SUBTITLE);
  if (!enc) return false;
  AVCodecContext* c = avcodec_alloc_context3(enc);
  c->time_base = AVRational{1, 1000};
  c->width = 160;
  c->height = 120;
  if (avcodec_open2(c, enc, nullptr) < 0) {
    avcodec_free_context(&c);
    return false;
  }
  AVFormatContext* oc = nullptr;
  avformat_alloc_output_context2(&oc, nullptr, "matroska", path.c_str());
  AVStream* st = avformat_new_stream(oc, nullptr);
  avcodec_parameters_from_context(st->codecpar, c);
  st->time_base = AVRational{1, 1000};
  // From here ok carries the outcome: a failure skips the remaining writes but still reaches the
  // cleanup at the end.
  bool ok = avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(oc, nullptr) >= 0;
  for (int i = 0; ok && i < 2; ++i) {
    AVSubtitle sub{};
    sub.format = 0;
    sub.start_display_time = 0;
    sub.end_display_time = 300;
    // The subtitle's own time is in microseconds: 200000 for the first round and 600000 for the
    // second. The packet below carries the same moments in milliseconds.
    sub.pts = (200 + 400 * i) * 1000LL;  // microseconds
    AVSubtitleRect rect{};
    // The rectangle, pixels and palette live on the stack for one round, so sub must not go to
    // avsubtitle_free, which would try to free them.
    AVSubtitleRect* rects[1] = {&rect};
    uint8_t pixels[16 * 8];
    // Gives vertical stripes four pixels wide: columns 0 to 3 use palette entry 0 (transparent),
    // columns 4 to 7 entry 1 (opaque white), and so on. A row is 16 pixels, so each one starts
    // with the same stripe.
    for (int p = 0; p < 16 * 8; ++p) pixels[p] = (p / 4) % 2 ? 1 : 0;
    uint32_t palette[4] = {0x00000000, 0xFFFFFFFF, 0xFF000000, 0xFF808080};
    rect.x = 10;
    rect.y = 90;
    rect.w = 16;
    rect.h = 8;
    rect.nb_colors = 4;
    rect.type = SUBTITLE_BITMAP;
    rect.data[0] = pixels;
    rect.linesize[0] = 16;
    rect.data[1] = reinterpret_cast<uint8_t*>(palette);
    rect.linesize[1] = 16;
    sub.num_rects = 1;
    sub.rects = rects;
    uint8_t buf[65536];
    int n = avcodec_encode_subtitle(c, buf, sizeof buf, &sub);
    if (n <= 0) {
      ok = false;
      break;
    }
    AVPacket* pkt = av_packet_alloc();
    av_new_packet(pkt, n);
    std::copy(buf, buf + n, pkt->data);
    pkt->stream_index = 0;
    // Counted in the stream's time base of 1/1000 s, so the packets start at 200 and 600.
    pkt->pts = pkt->dts = 200 + 400 * i;
    pkt->duration = 300;
    // The muxer takes over the packet's data, even on failure, so av_packet_free is left with just
    // the emptied packet itself.
    ok = av_interleaved_write_frame(oc, pkt) >= 0;
    av_packet_free(&pkt);
  }
  if (ok) ok = av_write_trailer(oc) >= 0;
  avio_closep(&oc->pb);
  avformat_free_context(oc);
  avcodec_free_context(&c);
  return ok;
}

}  // namespace

const std::string& folder() {
  static temp_folder f;
  return f.path;
}

// The shell sees args as written, so callers must quote characters that are special to it, as the
// pan filters below do.
std::string make(const std::string& name, const std::string& args) {
  const std::string out = folder() + "/" + name;
  const std::string cmd = "ffmpeg -nostdin -v error -y " + args + " '" + out + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0 ? out : std::string();
}

// testsrc2 has no end of its own, so commands that use it need a -t limit. The trailing space
// separates it from the options appended to it.
static const std::string video_in = "-f lavfi -i testsrc2=size=160x120:rate=25 ";

std::string h264_aac_mp4() {
  static std::once_flag f;
  static std::string s;
  return once(f, s, "h264_aac.mp4",
              video_in + "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 1 -c:v libx264 -preset ultrafast "
                         "-c:a aac -ac 2 -metadata title=clipA");
}

std::string vp9_opus_mkv() {
  static std::once_flag f;
  static std::string s;
  return once(f, s, "vp9_opus.mkv",
              video_in + "-f lavfi -i sine=frequency=440:sample_rate=48000 -t 1 -c:v libvpx-vp9 -deadline realtime "
                         "-cpu-used 8 -c:a libopus -metadata title=clipB");
}

std::string mpeg2_dvdsub_ps() {
  static std::once_flag f;
  static std::string s;
  // Does not go through once(), because the subtitle file must exist before ffmpeg runs. If it
  // cannot be written, s stays empty, just as after a failed ffmpeg run.
  std::call_once(f, [] {
    const std::string subs = folder() + "/subs.mkv";
    if (!write_dvdsub_mkv(subs)) return;
    s = make("mpeg2_dvdsub.mpg", video_in + "-i '" + subs +
                                     "' -t 1 -map 0:v -map 1:s -c:v mpeg2video -c:s copy -f vob -metadata title=clipC");
  });
  return s;
}

std::string text_subtitles_mkv() {
  static std::once_flag f;
  static std::string s;
  std::call_once(f, [] {
    const std::string srt = write_file("subs.srt",
                                       "1\n00:00:00,200 --> 00:00:00,500\nhello\n\n"
                                       "2\n00:00:00,600 --> 00:00:00,900\nworld\n");
    // Input 0 is the generated picture and input 1 the subtitle file; the maps pick one kind of
    // stream from each.
    s = make("text_subs.mkv", video_in + "-i '" + srt +
                                  "' -t 1 -map 0:v -map 1:s -c:v libx264 -preset ultrafast -c:s srt -metadata title=clipH");
  });
  return s;
}

std::string mp3_only() {
  static std::once_flag f;
  static std::string s;
  return once(f, s, "audio.mp3",
              "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 1 -c:a libmp3lame -metadata title=clipD");
}

std::string video_only() {
  static std::once_flag f;
  static std::string s;
  return once(f, s, "video_only.mp4", video_in + "-t 1 -c:v libx264 -preset ultrafast -metadata title=clipE");
}

// The pan filter copies the single sine channel into all six outputs, so the channels differ in
// position but not in content.
std::string audio_51() {
  static std::once_flag f;
  static std::string s;
  return once(f, s, "audio51.mp4",
              "-f lavfi -i sine=frequency=440:sample_rate=48000 -t 1 -af 'pan=5.1|FL=c0|FR=c0|FC=c0|LFE=c0|BL=c0|BR=c0' "
              "-c:a aac -metadata title=clipF");
}

std::string audio_71() {
  static std::once_flag f;
  static std::string s;
  return once(f, s, "audio71.mkv",
              "-f lavfi -i sine=frequency=440:sample_rate=48000 -t 1 "
              "-af 'pan=7.1|FL=c0|FR=c0|FC=c0|LFE=c0|BL=c0|BR=c0|SL=c0|SR=c0' -c:a aac -metadata title=clipG");
}

// The size is rounded down: 50 percent of 1001 bytes keeps 500. A source that cannot be opened
// reads as empty and gives an empty file.
std::string truncated(const std::string& src, int percent, const std::string& name) {
  std::ifstream in(src, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return write_file(name, bytes.substr(0, bytes.size() * percent / 100));
}

std::string write_file(const std::string& name, const std::string& bytes) {
  const std::string out = folder() + "/" + name;
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // the path is returned. An existing file of that name is replaced.
  std::ofstream(out, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out;
}

}  // namespace test_media
