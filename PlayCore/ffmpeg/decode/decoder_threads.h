#pragma once
// How many threads a video decoder gets. libavcodec's "auto" takes one per
// core (plus one) whatever the picture; a play only has to keep up with the
// picture rate, and every thread beyond that costs CPU in hand-overs and
// memory in pictures held in flight (1080p30 decoded at its own pace on 8
// cores: about two fifths more CPU with nine threads than with two). So the
// count follows the pixels per second, with one thread to spare for bursts
// and a busy machine.
namespace zorvi {

// 0 when the size is unknown (the caller then leaves the choice to
// libavcodec); else between 2 and one more than the cores (libavcodec's own
// limit is 16). fps <= 0 counts as 30.
int video_decoder_threads(int width, int height, double fps, unsigned cores);

}  // namespace zorvi
