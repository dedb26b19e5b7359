/*
 * Turns an output's name into a new, unopened output owned by the caller; names must match
 * exactly, including case.
 */
#include "PlayCore/ffmpeg/output/video_out.h"
#include "PlayCore/ffmpeg/output/video_out_d3d.h"
#include "PlayCore/ffmpeg/output/video_out_gdi.h"

#include <cstring>

namespace zorvi {

std::unique_ptr<video_out> create_video_out(const char* name) {
  if (!name) return nullptr;
  if (std::strcmp(name, "direct3d") == 0) return std::make_unique<video_out_d3d>();
  if (std::strcmp(name, "wingdi") == 0) return std::make_unique<video_out_gdi>();
  return nullptr;
}

}  // namespace zorvi
