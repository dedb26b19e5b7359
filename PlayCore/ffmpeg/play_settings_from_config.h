#pragma once
// The settings a play context works with, taken from the engine
// configuration that the option list filled.
#include "PlayCore/ffmpeg/play_settings.h"

namespace zorvi {

class config;

play_settings settings_from_config(const config& cfg);

}  // namespace zorvi
