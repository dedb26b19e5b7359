#pragma once
// Where a picture goes in an area: the largest rectangle of its display
// aspect.
namespace zorvi {

class av_frame;

struct display_rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The largest rectangle of the picture's display aspect (sample aspect ratio
// times width / height), with even sizes, centred in the area.
void calculate_display_rect(display_rect& rect, int x_offset, int y_offset, int area_width,
                            int area_height, const av_frame& picture);

}  // namespace zorvi
