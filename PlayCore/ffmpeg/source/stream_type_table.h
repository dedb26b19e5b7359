#pragma once
// Stream-type names of the online services and their small numbers.
#include <string>

namespace zorvi {

// The number of a stream-type name; 0 for an empty or unknown name.
int stream_type_value(const std::string& name);

}  // namespace zorvi
