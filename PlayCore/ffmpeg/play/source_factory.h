#pragma once
// Turns a location into a byte source.
#include "PlayCore/ffmpeg/source/source.h"

#include <memory>
#include <string>

namespace zorvi {

// Whether url names a video of the main online service ("vlseg://<id>..."
// or its video page address).
bool is_vl_location(const std::string& url);

// A new source for url, also stored in out, with the engine's I/O-service
// pool: the main online source for its locations, a file source for every
// other non-empty location. Null for an empty url, leaving out untouched.
std::shared_ptr<source> create_source(const std::string& url, std::shared_ptr<source>& out);

}  // namespace zorvi
