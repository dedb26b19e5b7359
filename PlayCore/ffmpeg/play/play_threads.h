#pragma once
// The six thread bodies of a play context. The demux, video decoder and the
// two render threads claim their group's role for their run.
#include "PlayCore/ffmpeg/play/play_context.h"

namespace zorvi {

class play_threads {
 public:
  static void demux(play_context* ctx);
  static void video_decode(play_context* ctx);
  static void audio_decode(play_context* ctx);
  static void subtitle_decode(play_context* ctx);
  static void video_render(play_context* ctx);
  static void audio_render(play_context* ctx);

  // What one pass of the demux thread did, and so what it waits for.
  enum class demux_step {
    read,             // a packet was read: the next pass runs at once
    idle,             // nothing to do until woken (room in a queue, a seek, a reopen, pause, stop)
    over_byte_limit,  // the queues hold too many bytes: look again shortly
  };
  static demux_step demux_pass(play_context& ctx) REQUIRES(ctx.demux.role);
  // End of the media: end of input and every queue drained.
  static int check_end(play_context& ctx);
};

}  // namespace zorvi
