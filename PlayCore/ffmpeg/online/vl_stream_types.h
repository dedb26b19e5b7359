#pragma once
// Stream types of the main video service: its quality names, their rank, and
// which streams of a play list are played for a requested type. Pure
// functions; the play-list readers call them.
#include <string>
#include <vector>

namespace zorvi {

// The service's stream names as engine stream types: "flvhd" -> "flv",
// "mp4hd"/"mp5hd" -> "mp4", "mp4hd2"/"mp5hd2" -> "hd2", "mp4hd3"/"mp5hd3" ->
// "hd3"; anything else -> empty.
std::string stream_type_of_quality(const std::string& name);

// 1 when a ranks at least as high as b (equal names, or hd3 > hd2 > mp4 >
// flv), 0 when not or when either is another name, 2 when either is empty.
int vl_compare_stream_type(const std::string& a, const std::string& b);

// The type a play asks for once the play list shows what is there: the best
// available when the request ranks at least as high as it, or when there is
// no request; else the request itself.
std::string settle_requested_type(const std::string& requested, const std::string& best);

struct vl_stream_candidate {
  std::string type;  // engine stream type
  int index = 0;     // of its element in the reply's stream list
};

// The candidates that are played. When some stream has exactly the
// requested type, the candidates of that type; otherwise, in order of type
// number and index, those whose number does not exceed the requested one's,
// and of them only those of the last one's type.
std::vector<vl_stream_candidate> narrow_candidates(std::vector<vl_stream_candidate> candidates,
                                                   const std::string& requested, bool requested_present);

}  // namespace zorvi
