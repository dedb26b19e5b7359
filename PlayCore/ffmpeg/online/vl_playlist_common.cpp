/*
 * Turns pieces of a parsed service reply into the fields and segment records of a vl_playlist. The
 * typed getters give null for an absent or mistyped member, so lookups can be chained. The
 * security text fills the info that address_parts copies, so it has to be read before the parts
 * are made. The caller carries one running offset through its add_segment calls, and finish comes
 * last because it sums the durations of the complete list.
 */
#include "PlayCore/ffmpeg/online/vl_playlist_common.h"

#include "PlayCore/ffmpeg/online/cjson_access.h"
#include "PlayCore/ffmpeg/online/download_policy.h"
#include "PlayCore/ffmpeg/online/request_signing.h"
#include "PlayCore/ffmpeg/online/vl_service_errors.h"

#include <climits>

namespace zorvi {
namespace vl_reader {

const cJSON* member_of_type(const cJSON* object, const char* key, int type) {
  // The low byte holds the type; cJSON keeps flags such as the reference mark above it.
  if (!object || (object->type & 0xFF) != cJSON_Object) return nullptr;
  const cJSON* item = cJSON_GetObjectItem(object, key);
  return item && (item->type & 0xFF) == type ? item : nullptr;
}

const cJSON* object_member(const cJSON* object, const char* key) { return member_of_type(object, key, cJSON_Object); }
const cJSON* array_member(const cJSON* object, const char* key) { return member_of_type(object, key, cJSON_Array); }

std::string text_or(const cJSON* object, const char* key, const char* fallback) {
  std::string text = cjson_get_string(object, key, std::string());
  return text.empty() ? fallback : text;
}

int int_member(const cJSON* object, const char* key, int fallback) {
  if (cjson_get_string(object, key, std::string()).empty()) return fallback;
  const int64_t n = cjson_get_int64(object, key, fallback);
  // Limited before the cast, so 3000000000 becomes 2147483647 instead of wrapping.
  return n < INT_MIN ? INT_MIN : n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

void end_play(vl_playlist& out, int word, const char* text, int value) {
  out.error_word = word;
  out.exit_text = text;
  out.exit_value = value;
}

bool read_security_text(const std::string& text, bool client_pt, vlpt_video_info_ext& info) {
  std::string sid;
  std::string token;
  if (text.empty() || decode_ep_pieces(text, signing_type(client_pt), sid, token) < 0) return false;
  // Both pieces are tested before info is written, so a failure leaves its earlier values in
  // place.
  if (sid.empty() || token.empty()) return false;
  info.sid = sid;
  info.token = token;
  info.ctype = client_pt ? "63" : "11";
  info.ev = "1";
  return true;
}

const cJSON* dvd_or_kept(cJSON* object, const std::string& dvd_text) {
  if (const cJSON* dvd = object_member(object, "dvd")) return dvd;
  if (dvd_text.empty()) return nullptr;
  cJSON* kept = cJSON_Parse(dvd_text.c_str());
  if (!kept) return nullptr;
  // The object owns the parsed copy from here and frees it with its tree; the lookup below gives
  // null when the kept text was not a JSON object.
  cJSON_AddItemToObject(object, "dvd", kept);
  return object_member(object, "dvd");
}

void read_languages(const cJSON* dvd, const vl_playlist_input& in, vl_playlist& out) {
  out.info.head = int_member(dvd, "head", -1);
  out.info.tail = int_member(dvd, "tail", -1);
  std::string current_code;
  if (const cJSON* versions = array_member(dvd, "audiolang")) {
    for (const cJSON* v = versions->child; v; v = v->next) {
      const std::string code = cjson_get_string(v, "langcode", std::string());
      if (cjson_get_string(v, "vid", std::string()) == in.evid) current_code = code;
      if (cjson_get_string(v, "lang", std::string()) == in.lang) {
        out.langcode = code;
        out.info.lang = code;
      }
    }
  }
  // A version matched by language name comes first, then a code already in out; the code of the
  // version whose vid is the current evid serves only when both are missing.
  if (out.langcode.empty()) out.langcode = current_code;
}

vl_address_parts address_parts(const vlpt_video_info_ext& info, const std::string& stream_type, bool client_pt) {
  vl_address_parts parts;
  parts.sid = info.sid;
  parts.token = info.token;
  parts.ip = info.ip;
  parts.ctype = info.ctype;
  parts.ev = info.ev;
  parts.stream_type = stream_type;
  parts.client_pt = client_pt;
  return parts;
}

int add_segment(vl_playlist& out, const vl_address_parts& parts, const std::string& stream_file_id, int64_t n,
                int64_t seconds, int64_t size, const std::string& key, int64_t& offset) {
  if (out.info.segments.size() >= vl_max_segments) return vl_list_bad_segment;
  // Size is known to be positive before INT64_MAX - size is taken, so the last test cannot
  // overflow and keeps offset + size in range.
  if (n < 0 || n > INT_MAX || key.empty() || seconds <= 0 || size <= 0 || offset > INT64_MAX - size) return vl_list_bad_segment;
  if (size > segment_size_limit) return vl_list_bad_segment;  // no segment is that large: the list is broken
  segment_info record;
  if (vl_segment_address(parts, static_cast<int>(n), stream_file_id, key, seconds, record.fid, record.url) < 0) {
    return vl_list_bad_segment;
  }
  // The position in the whole list, while n is the caller's number: if n restarts at 0 after three
  // records, that record has nth 3.
  record.nth = static_cast<int>(out.info.segments.size());
  record.duration = seconds;
  record.size = size;
  record.offset = offset;
  // Moved only once the address is built, so a refused segment leaves the offset alone; sizes 100
  // and 50 from 0 give offsets 0 and 100.
  offset += size;
  out.info.segments.push_back(std::move(record));
  return 0;
}

void finish(vl_playlist& out, const cJSON* root) {
  std::vector<segment_info>& records = out.info.segments;
  // The first record keeps its start; durations 6 and 5 put the next two 6 and 11 seconds after
  // it.
  for (size_t n = 1; n < records.size(); ++n) {
    records[n].start = records[n - 1].start + static_cast<double>(records[n - 1].duration);
  }
  out.info.size_known = records.empty() ? 0 : 1;
  cjson_print_to_string(root, out.reply_json, false);
}

}  // namespace vl_reader
}  // namespace zorvi
