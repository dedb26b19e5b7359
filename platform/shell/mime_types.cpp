/*
 * Maps a file extension to MIME types through a fixed table and makes up a type under kOwnPrefix
 * for the others. is_own_mime_type recognises those by the prefix alone, so no type in the table
 * may begin with it.
 */
#include "platform/shell/mime_types.h"

#include <cctype>
#include <map>

namespace platform {

namespace {

const char kOwnPrefix[] = "video/x-velor-";

// Built on the first call. Keys are lower case and have no dot, the form mime_types_of_extension
// looks up. Where several types are listed, callers use them all, not just the first.
const std::map<std::string, std::vector<std::string>>& known_types() {
  static const std::map<std::string, std::vector<std::string>> table = {
      {"3gp", {"video/3gpp"}},
      {"asf", {"application/vnd.ms-asf"}},
      {"avi", {"video/x-msvideo"}},
      {"dv", {"video/dv"}},
      {"flv", {"video/x-flv"}},
      {"f4v", {"video/mp4"}},
      {"m2ts", {"video/mp2t"}},
      {"m4v", {"video/mp4"}},
      {"mkv", {"video/x-matroska"}},
      {"mov", {"video/quicktime"}},
      {"mp2", {"audio/mp2", "video/mpeg"}},
      {"mp4", {"video/mp4"}},
      {"mpeg", {"video/mpeg"}},
      {"mpg", {"video/mpeg"}},
      {"mts", {"video/mp2t"}},
      {"mxf", {"application/mxf"}},
      {"ogg", {"audio/ogg", "video/ogg", "audio/x-vorbis+ogg", "video/x-theora+ogg"}},
      {"ogm", {"video/x-ogm+ogg"}},
      {"ogv", {"video/ogg"}},
      {"ogx", {"application/ogg"}},
      {"rm", {"application/vnd.rn-realmedia"}},
      {"rmvb", {"application/vnd.rn-realmedia"}},
      {"swf", {"application/vnd.adobe.flash.movie"}},
      {"ts", {"video/mp2t"}},
      {"vob", {"video/mpeg"}},
      {"wmv", {"video/x-ms-wmv"}},
  };
  return table;
}

}  // namespace

std::vector<std::string> mime_types_of_extension(const std::string& extension) {
  // A MIME subtype of ours keeps only letters, digits, '+', '-' and '.'.
  std::string key;
  // One leading dot is skipped and letters are lowered: ".MKV" looks up "mkv" and gives
  // video/x-matroska, while ".XYZ" is not in the table and gives video/x-velor-xyz.
  for (char c : extension.substr(!extension.empty() && extension[0] == '.' ? 1 : 0)) {
    const unsigned char u = static_cast<unsigned char>(c);
    key += std::isalnum(u) || c == '+' || c == '-' || c == '.' ? static_cast<char>(std::tolower(u)) : '-';
  }
  const auto it = known_types().find(key);
  if (it != known_types().end()) return it->second;
  return {kOwnPrefix + key};
}

bool is_own_mime_type(const std::string& type) { return type.rfind(kOwnPrefix, 0) == 0; }

}  // namespace platform
