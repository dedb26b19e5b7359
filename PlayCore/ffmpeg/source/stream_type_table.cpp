/*
 * Maps stream-type names to numbers through a constant table that is built on first use.
 */
#include "PlayCore/ffmpeg/source/stream_type_table.h"

#include <map>

namespace zorvi {
namespace {

const std::map<std::string, int>& stream_types() {
  static const std::map<std::string, int> table = {
      {"flv", 0}, {"mp4", 1}, {"hd2", 2}, {"hd3", 3}, {"3", 1}, {"4", 1}, {"5", 2},
  };
  return table;
}

}  // namespace

// A result of 0 does not prove the name is unknown, since "flv" is 0 too.
int stream_type_value(const std::string& name) {
  if (name.empty()) return 0;
  auto it = stream_types().find(name);
  return it == stream_types().end() ? 0 : it->second;
}

}  // namespace zorvi
