#pragma once
// A picture record with its own planes, filled with one value per plane.
#include "PlayCore/ffmpeg/output/video_picture.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

#include <cstring>

namespace velor_test {

struct test_picture {
  zorvi::VideoPicture pic;

  test_picture(AVPixelFormat format, int width, int height, int sar_num = 1, int sar_den = 1) {
    pic.format = format;
    pic.width = width;
    pic.height = height;
    pic.sar_num = sar_num;
    pic.sar_den = sar_den;
    av_image_alloc(pic.data, pic.linesize, width, height, format, 16);
  }
  ~test_picture() { av_freep(&pic.data[0]); }
  test_picture(const test_picture&) = delete;
  test_picture& operator=(const test_picture&) = delete;

  // Sets every byte of plane i (for packed formats: of the one plane).
  void fill(int plane, uint8_t value) {
    int shift_y = 0, shift_x = 0;
    av_pix_fmt_get_chroma_sub_sample(static_cast<AVPixelFormat>(pic.format), &shift_x, &shift_y);
    const int rows = plane ? AV_CEIL_RSHIFT(pic.height, shift_y) : pic.height;
    std::memset(pic.data[plane], value, static_cast<size_t>(pic.linesize[plane]) * rows);
  }
  void fill_yuv(uint8_t y, uint8_t u, uint8_t v) {
    fill(0, y);
    fill(1, u);
    fill(2, v);
  }
};

}  // namespace velor_test
