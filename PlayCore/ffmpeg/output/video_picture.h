#pragma once
// The picture record the video outputs draw: a frame's planes with their
// geometry and time, plus the equaliser's private copy of the planes.
#include <cstdint>

namespace zorvi {

struct VideoPicture {
  double pts = 0.0;
  int64_t pos = 0;
  int sar_num = 0;
  int sar_den = 0;
  int format = 0;  // AVPixelFormat
  uint8_t* data[4] = {};
  int linesize[4] = {};
  int width = 0;
  int height = 0;
  int d_width = 0;   // display size handed to the output's config
  int d_height = 0;

  // The equaliser's copy (allocated on demand, owned here).
  uint8_t* eq_data[4] = {};
  int eq_linesize[4] = {};
  int adjusted = 0;
  int eq_contrast = 0;
  int eq_brightness = 0;
  int eq_saturation = 0;

  VideoPicture() = default;
  VideoPicture(const VideoPicture&) = delete;
  VideoPicture& operator=(const VideoPicture&) = delete;
  ~VideoPicture() { free_eq_copy(); }

  // Frees the equaliser's copy; the source planes belong to whoever set them.
  void free_eq_copy();
};

}  // namespace zorvi
