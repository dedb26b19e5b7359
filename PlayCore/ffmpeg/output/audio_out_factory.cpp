/*
 * Builds a sound output from its name, compared exactly, so a null or unlisted name gives an empty
 * pointer.
 */
#include "PlayCore/ffmpeg/output/audio_out.h"

#include "PlayCore/ffmpeg/output/audio_out_dsound.h"

#include <cstring>

namespace zorvi {

std::unique_ptr<audio_out> create_audio_out(const char* name) {
  if (name && std::strcmp(name, "dsound") == 0) return std::make_unique<audio_out_dsound>();
  return nullptr;
}

std::vector<std::string> default_audio_out_list() { return {"dsound"}; }

}  // namespace zorvi
