#pragma once
// The six thread bodies of a play context.
namespace zorvi {

class play_context;

class play_threads {
 public:
  static void demux(play_context* ctx);
  static void video_decode(play_context* ctx);
  static void audio_decode(play_context* ctx);
  static void subtitle_decode(play_context* ctx);
  static void video_render(play_context* ctx);
  static void audio_render(play_context* ctx);

  // One pass of the demux thread; true when it read a packet (the thread
  // then goes on at once instead of waiting).
  static bool demux_pass(play_context& ctx);
  // End of the media: end of input and every queue drained.
  static int check_end(play_context& ctx);
};

}  // namespace zorvi
