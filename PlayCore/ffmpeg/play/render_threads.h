#pragma once
// The bodies of a play context's two render threads: the video render thread
// shows pictures in step with the master clock, the audio render thread
// resamples sound into the audio output and drives the audio clock.
#include "PlayCore/ffmpeg/play/play_context.h"

#include <memory>

namespace zorvi {

// Both run until their frame queue is aborted or the media ends. The output
// slot belongs to the thread while it runs; it is destroyed at the end.
void run_video_render(play_context& ctx, std::shared_ptr<video_out>& out) REQUIRES(ctx.video_render.role);
void run_audio_render(play_context& ctx, std::shared_ptr<audio_out>& out) REQUIRES(ctx.audio_render.role);

// End of the media: end of input and every audio and video queue drained.
int check_end(play_context& ctx);

}  // namespace zorvi
