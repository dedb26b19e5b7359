#pragma once
// The replies of the sister video service and of the clip servers, read into
// plain values: the item information and the segment list (JSON), the
// segment-file answer naming a segment's real address (XML), and a clip
// server's JSON naming its "server". Pure functions of their text, so that
// hostile replies can be table-tested and fuzzed; the sources apply the
// values.
#include <cstdint>
#include <string>
#include <vector>

namespace zorvi {

// Replies nested deeper than this are refused before the tree reader, whose
// recursion would otherwise exhaust the I/O thread's stack.
constexpr int pt_reply_depth_limit = 256;
// Segment numbers from this on are refused (the records are a vector).
constexpr int pt_segment_number_limit = 10000;
// A segment (or clip) claiming more bytes than this is refused.
constexpr int64_t pt_segment_size_limit = int64_t{1} << 32;
// A segment longer than this (100 days) is refused; the sums stay in range.
constexpr int64_t pt_segment_seconds_limit = 100 * 86400;

// Whether the brackets of a JSON text, outside its strings, nest at most
// `limit` deep.
bool json_nesting_within(const std::string& text, int limit);
// Whether the elements of an XML text nest at most `limit` deep.
bool xml_nesting_within(const std::string& text, int limit);

// The quality code the service uses for a stream-type name: "flv" 2, "mp4"
// 3, "hd2" 5, "hd3" 99; any other text unchanged.
std::string pt_quality_code(const std::string& name);
// 1 when a >= b as numbers (a text that is no number counts as 0), else 0;
// 2 when either is empty.
int pt_compare_quality(const std::string& a, const std::string& b);

struct pt_item_info {
  std::string title;
  std::string owner_id;
  std::string channel_id;
  std::string total_time;  // milliseconds, as sent
  std::string definition;
  std::string hd_type;
  float duration = 0.0f;   // seconds
  std::string hd_last() const;  // the last item of the comma list hd_type
};
// Failures of the readers below.
constexpr int pt_reply_unusable = -1;      // malformed, too deep, or lacking what is read
constexpr int pt_reply_no_address = -2;    // parse_pt_real_path: no "f"
constexpr int clip_server_no_members = -2;
constexpr int clip_server_malformed = -3;
constexpr int clip_server_empty = -4;      // an empty "server"

// 0, or pt_reply_unusable for malformed or too deep JSON, an empty document, an "errno"
// other than "" or "0", no usable "data" element, or a required member
// missing ("errno", "channelId", "totalTime", "definition", "hdType").
int parse_pt_item_info(const std::string& text, pt_item_info& out);

struct pt_segment {
  int no = 0;
  std::string key;  // "k"
  int64_t size = 0;
  int64_t seconds = 0;  // whole seconds
  std::string xid;
};
struct pt_segment_list {
  int quality = 0;                   // the chosen quality code
  std::vector<pt_segment> segments;  // numbered 0, 1, ... in order
};
// Picks the quality nearest to `wanted` (a later one wins a tie; more than
// 100 away is never chosen) and reads its usable segments. pt_reply_unusable for malformed
// or too deep JSON, no quality chosen, an empty list, a segment number of
// pt_segment_number_limit or more, a size or length above its limit, a
// number given twice, or numbers with a gap.
int parse_pt_segment_list(const std::string& text, int wanted, pt_segment_list& out);

// The text of the top-level XML element "f": 0, pt_reply_unusable for
// malformed XML, pt_reply_no_address without one.
int parse_pt_real_path(const std::string& text, std::string& out);
// The top-level "server" of a JSON object: 0 or a clip_server_* failure.
int parse_clip_server(const std::string& text, std::string& out);

}  // namespace zorvi
