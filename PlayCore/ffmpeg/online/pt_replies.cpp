/*
 * Turns the text of service replies into plain structs and strings, and ranks quality codes. JSON
 * goes through a nesting check, then Boost's property tree in wide text, and is converted back to
 * UTF-8 member by member; the XML reply takes a similar path in narrow text. Parsing exceptions
 * are caught here and become result codes, with 0 for success. The segment list gets the strictest
 * checks, because its numbers must form an unbroken sequence from 0.
 */
#include "PlayCore/ffmpeg/online/pt_replies.h"

#include "commons/text_convert.h"

#include <boost/lexical_cast.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <algorithm>
#include <sstream>

namespace zorvi {

namespace pt = boost::property_tree;
using qel::utils::utf8_to_wstring;
using qel::utils::wstring_to_utf8;

namespace {

// The whole text has to convert: "12a", an empty text or a number too large for T gives 0 rather
// than an exception.
template <typename T>
T number_or_zero(const std::wstring& text) {
  T value = 0;
  return boost::conversion::try_lexical_convert(text, value) ? value : T(0);
}

// The JSON text as a wide-text tree; false when it is too deep or malformed.
bool read_json_tree(const std::string& text, pt::wptree& tree) {
  // Has to come before read_json, which recurses for each level and could exhaust the stack on
  // deeply nested text.
  if (!json_nesting_within(text, pt_reply_depth_limit)) return false;
  try {
    std::wistringstream in(utf8_to_wstring(text));
    pt::read_json(in, tree);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The fallback stands in for a missing member, so optional members go through here; required ones
// use get without a default, which throws.
std::string member_text(const pt::wptree& tree, const wchar_t* name, const wchar_t* fallback) {
  return wstring_to_utf8(tree.get<std::wstring>(name, fallback));
}

}  // namespace

// Brackets inside quoted strings are text and don't count, hence the tracking of quotes and of
// escapes, so that \" doesn't end a string. Whether brackets match is left to the parser.
bool json_nesting_within(const std::string& text, int limit) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// "<a><b/></a>" reaches 2 and ends at 1, since "<b/>" has no closing tag to lower it. A long run
// of such elements can thus hit the limit although the document is flat.
bool xml_nesting_within(const std::string& text, int limit) {
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '<') continue;
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (next == '/') {
      --depth;
    } else if (next != '?' && next != '!') {
      // An element opens here unless its tag ends with "/>"; counting it
      // either way only overestimates the depth.
      if (++depth > limit) return false;
    }
  }
  return true;
}

std::string pt_quality_code(const std::string& name) {
  if (name == "flv") return "2";
  if (name == "mp4") return "3";
  if (name == "hd2") return "5";
  if (name == "hd3") return "99";
  return name;
}

// 2 means not comparable because one side is empty; otherwise 1 when a is at least b, else 0. Text
// that isn't a number ranks as 0.
int pt_compare_quality(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return 2;
  return number_or_zero<int>(utf8_to_wstring(a)) >= number_or_zero<int>(utf8_to_wstring(b)) ? 1 : 0;
}

// "2,3,5" gives "5", and a list without a comma is returned whole.
std::string pt_item_info::hd_last() const {
  const size_t comma = hd_type.rfind(',');
  return comma == std::string::npos ? hd_type : hd_type.substr(comma + 1);
}

int parse_pt_item_info(const std::string& text, pt_item_info& out) {
  pt::wptree tree;
  if (!read_json_tree(text, tree) || tree.empty()) return pt_reply_unusable;
  try {
    // Throws when errno is absent, so such a reply is refused; an errno that is present but empty
    // passes like "0".
    const std::string error = wstring_to_utf8(tree.get<std::wstring>(L"errno"));
    if (!error.empty() && error != "0") return pt_reply_unusable;
    const auto data = tree.get_child_optional(L"data");
    if (!data || data->empty()) return pt_reply_unusable;
    // Only the first entry of data is read.
    const pt::wptree& e = data->begin()->second;
    if (e.empty()) return pt_reply_unusable;
    out.title = member_text(e, L"title", L"");
    out.owner_id = member_text(e, L"ownerId", L"0");
    // This and the next three throw if absent. out may then already hold some members, so callers
    // should use it only after a result of 0.
    out.channel_id = wstring_to_utf8(e.get<std::wstring>(L"channelId"));
    out.total_time = wstring_to_utf8(e.get<std::wstring>(L"totalTime"));
    out.definition = wstring_to_utf8(e.get<std::wstring>(L"definition"));
    out.hd_type = wstring_to_utf8(e.get<std::wstring>(L"hdType"));
    // "90500" becomes 90.5; text that isn't a number becomes 0.
    out.duration = static_cast<float>(number_or_zero<double>(utf8_to_wstring(out.total_time)) / 1000.0);
  } catch (const std::exception&) {
    // A required member is missing or is not a value.
    return pt_reply_unusable;
  }
  return 0;
}

int parse_pt_segment_list(const std::string& text, int wanted, pt_segment_list& out) {
  pt::wptree tree;
  if (!read_json_tree(text, tree) || tree.empty()) return pt_reply_unusable;
  // Also the limit: a code more than 100 away from wanted is not chosen.
  int64_t best_distance = 100;
  int best = 0;
  const pt::wptree* chosen = nullptr;
  for (const auto& member : tree) {
    const int code = number_or_zero<int>(member.first);
    const int64_t d = std::llabs(static_cast<int64_t>(code) - wanted);
    // On a tie the later member wins: for wanted 4, codes 3 and then 5 give 5.
    if (d <= best_distance) {
      best = code;
      best_distance = d;
      chosen = &member.second;
    }
  }
  // Names that aren't numbers read as code 0, so a best of 0 means no usable list.
  if (best == 0 || !chosen || chosen->empty()) return pt_reply_unusable;

  std::vector<pt_segment> segments;
  for (const auto& element : *chosen) {
    const pt::wptree& s = element.second;
    pt_segment seg;
    seg.key = member_text(s, L"k", L"");
    seg.no = number_or_zero<int>(s.get<std::wstring>(L"no", L"-1"));
    seg.size = number_or_zero<int64_t>(s.get<std::wstring>(L"size", L"0"));
    seg.seconds = number_or_zero<int64_t>(s.get<std::wstring>(L"seconds", L"0")) / 1000;
    seg.xid = member_text(s, L"xid", L"");
    // Incomplete entries are dropped, including those under 1000 in "seconds", which the division
    // turned into 0. If that leaves a gap in the numbers, the check below refuses the list.
    if (seg.no < 0 || seg.key.empty() || seg.size <= 0 || seg.seconds <= 0) continue;
    if (seg.no >= pt_segment_number_limit || seg.size > pt_segment_size_limit || seg.seconds > pt_segment_seconds_limit) {
      return pt_reply_unusable;
    }
    segments.push_back(std::move(seg));
  }
  if (segments.empty()) return pt_reply_unusable;
  std::stable_sort(segments.begin(), segments.end(),
                   [](const pt_segment& a, const pt_segment& b) { return a.no < b.no; });
  // Numbers given twice or skipped would leave records without a segment
  // (or two segments in one record) in the byte stream.
  for (size_t i = 0; i < segments.size(); ++i) {
    if (segments[i].no != static_cast<int>(i)) return pt_reply_unusable;
  }
  // Set only after every check has passed, so a refused reply leaves out unchanged.
  out.quality = best;
  out.segments = std::move(segments);
  return 0;
}

int parse_pt_real_path(const std::string& text, std::string& out) {
  if (!xml_nesting_within(text, pt_reply_depth_limit)) return pt_reply_unusable;
  pt::ptree tree;
  try {
    std::istringstream in(text);
    pt::read_xml(in, tree);
  } catch (const std::exception&) {
    return pt_reply_unusable;
  }
  // The path starts at the document, so "f" has to be the root element.
  const std::string address = tree.get<std::string>("f", "");
  if (address.empty()) return pt_reply_no_address;
  out = address;
  return 0;
}

// Keeps apart text that can't be parsed, a reply without members, and a server that is missing or
// empty; out changes only on success.
int parse_clip_server(const std::string& text, std::string& out) {
  pt::wptree tree;
  if (!read_json_tree(text, tree)) return clip_server_malformed;
  if (tree.empty()) return clip_server_no_members;
  std::string server;
  try {
    server = member_text(tree, L"server", L"");
  } catch (const std::exception&) {
    return clip_server_malformed;
  }
  if (server.empty()) return clip_server_empty;
  out = server;
  return 0;
}

}  // namespace zorvi
