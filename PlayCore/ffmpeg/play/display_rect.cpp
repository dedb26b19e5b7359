/*
 * Fits a picture into an area by trying the full area height first and falling back to the full
 * width when that is too wide.
 */
#include "PlayCore/ffmpeg/play/display_rect.h"

#include "PlayCore/ffmpeg/play/payload.h"

#include <algorithm>
#include <cmath>

namespace zorvi {

void calculate_display_rect(display_rect& rect, int x_offset, int y_offset, int area_width,
                            int area_height, const av_frame& picture) {
  const VideoPicture& pic = picture.picture;
  float aspect = 0.0f;
  if (pic.sar_num > 0 && pic.sar_den > 0)
    aspect = static_cast<float>(pic.sar_num) / static_cast<float>(pic.sar_den);
  if (aspect <= 0.0f) aspect = 1.0f;
  if (pic.width > 0 && pic.height > 0)
    aspect *= static_cast<float>(pic.width) / static_cast<float>(pic.height);

  long height = area_height;
  // A 1920x1080 picture with square samples in an 800x600 area gives 1067, made even as 1066; that
  // exceeds 800, so the result is 800x450, placed 75 below the top.
  long width = std::lround(static_cast<float>(height) * aspect) & ~1L;
  if (width > area_width) {
    width = area_width;
    height = std::lround(static_cast<float>(width) / aspect) & ~1L;
  }
  rect.x = x_offset + static_cast<int>((area_width - width) / 2);
  rect.y = y_offset + static_cast<int>((area_height - height) / 2);
  rect.width = std::max(static_cast<int>(width), 1);
  rect.height = std::max(static_cast<int>(height), 1);
}

}  // namespace zorvi
