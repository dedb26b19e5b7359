#pragma once
// Turns a location into a byte source.
#include "PlayCore/ffmpeg/source/source.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace zorvi {

// A new source for url, also stored in out, with the engine's I/O-service
// pool; every non-empty location gets a file source. Null for an empty url,
// leaving out untouched.
boost::shared_ptr<source> create_source(const std::string& url, boost::shared_ptr<source>& out);

}  // namespace zorvi
