#pragma once
// The video information of an online source: what the services' play-list
// parsers read from their replies, and the segment records. The source base
// reads only the title, the sizes, the duration and the segments; the play
// context reads the head and tail marks and the duration; the other fields
// belong to the parsers that fill them.
#include "PlayCore/ffmpeg/source/segment_info.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zorvi {

class vlpt_video_info_ext {
 public:
  // Record n, the vector grown to n + 1 records when needed (new records are
  // numbered by their index). n must not be negative.
  segment_info& segment(int n);

  std::string service_text_1;
  std::string id;     // the video id of the reply ("evid" of the play-list status line)
  std::string title;
  std::string service_text_4;
  std::string service_text_5;
  std::string service_text_6;
  std::string service_text_7;
  std::string category_id;
  std::string video_object_id;  // the descriptive "id" of the reply's video object
  std::string rights;           // the rights text of the reply's video object
  std::string logo;
  std::string lang;  // language of the version in play
  std::string stage;
  std::string video_type;
  std::string userid;
  std::string service_text_16;
  std::string service_text_17;
  std::string service_text_18;
  std::string service_text_19;
  int service_number_20 = 0;
  std::string stream_type = "flv";  // the service's stream type in play
  int64_t total_size = 0;           // bytes of the whole stream
  std::string service_text_23;
  float duration = 0.0f;  // seconds
  int head = -1;          // content start mark; -1: none
  int tail = -1;          // content end mark; -1: none
  std::vector<segment_info> segments;  // index = segment number
  std::string ip;     // the client address the service saw
  std::string sid;    // session id and token of the request signing
  std::string token;
  std::string ev;
  std::string ctype;  // client type code text, "63" or "11"
  std::string service_text_33;
  int size_known = 0;  // non-zero once total_size and the segment sizes are valid
};

}  // namespace zorvi
