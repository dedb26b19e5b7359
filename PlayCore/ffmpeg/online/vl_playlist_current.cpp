// The play list of the current interface ("play/get.json"): an object
// "data" with the service's error, the signed security text, the language
// versions ("dvd"), the descriptive fields and a list of streams, each with
// its segments.
#include "PlayCore/ffmpeg/online/cjson_access.h"
#include "PlayCore/ffmpeg/online/vl_playlist_common.h"
#include "PlayCore/ffmpeg/online/vl_service_errors.h"
#include "PlayCore/ffmpeg/online/vl_stream_types.h"

#include "commons/string_format.h"

#include <climits>
#include <cmath>
#include <memory>
#include <set>

namespace zorvi {

using namespace vl_reader;

namespace {

// The descriptive fields of "video" and "show".
void read_description(const cJSON* data, vl_playlist& out) {
  vlpt_video_info_ext& info = out.info;
  const std::string lang_of_version = info.lang;
  if (const cJSON* video = object_member(data, "video")) {
    info.title = cjson_get_string(video, "title", std::string());
    info.logo = cjson_get_string(video, "logo", std::string());
    info.category_id = cjson_get_string(video, "category_id", std::string());
    info.userid = text_or(video, "userid", "-");
    info.lang = text_or(video, "lang", "-");
    const double seconds = cjson_get_double(video, "seconds", 0.0);
    info.duration = std::isfinite(seconds) && seconds > 0.0 && seconds < 1e9 ? static_cast<float>(seconds) : 0.0f;
  }
  // The version chosen by language names the language in play.
  if (!lang_of_version.empty()) info.lang = lang_of_version;
  if (const cJSON* show = object_member(data, "show")) {
    info.video_object_id = text_or(show, "id", "-");
    info.rights = text_or(show, "copyright", "-");
    info.video_type = text_or(show, "video_type", "-");
    info.stage = text_or(show, "stage", "-");
  }
}

// One stream's segment records: 255 when built (also without "segs"), vl_list_no_size for
// no total size or a short stream file id, vl_list_bad_segment for an unusable segment, 0 for
// a stream that cannot be fetched over HTTP (the play ends).
int read_stream(const cJSON* stream, const std::string& type, bool client_pt, vl_playlist& out) {
  if (text_or(stream, "transfer_mode", "http") != "http") {
    end_play(out, vl_error_rtmp, "rtmp or drm not support", 0);
    return 0;
  }
  if (text_or(stream, "drm_type", "default") != "default") {
    end_play(out, vl_error_drm, "rtmp or drm not support", 0);
    return 0;
  }
  const int64_t size = cjson_get_int64(stream, "size", 0);
  const std::string stream_file_id = cjson_get_string(stream, "stream_fileid", std::string());
  if (size <= 0 || stream_file_id.size() < 10 || out.info.total_size > INT64_MAX - size) return vl_list_no_size;
  // Several streams (versions of one type when no language is chosen) make
  // one byte space: each begins where the one before ended.
  out.info.total_size += size;
  const cJSON* segs = array_member(stream, "segs");
  if (!segs) return 255;
  const vl_address_parts parts = address_parts(out.info, type, client_pt);
  int64_t offset = out.info.segments.empty() ? 0 : out.info.segments.back().offset + out.info.segments.back().size;
  int64_t n = 0;
  for (const cJSON* seg = segs->child; seg; seg = seg->next, ++n) {
    int64_t ms = cjson_get_int64(seg, "total_milliseconds_video", 0);
    if (ms == 0) ms = cjson_get_int64(seg, "total_milliseconds_audio", 0);
    const int64_t seconds = ms > 0 && ms < INT64_MAX - 500 ? (ms + 500) / 1000 : 0;
    const int r = add_segment(out, parts, stream_file_id, n, seconds, cjson_get_int64(seg, "size", 0),
                              cjson_get_string(seg, "key", std::string()), offset);
    if (r < 0) return r;
  }
  return 255;
}

}  // namespace

vl_playlist read_current_playlist(const std::string& reply, const vl_playlist_input& in) {
  vl_playlist out;
  out.requested_type = in.requested_type;
  out.langcode = in.langcode;
  std::shared_ptr<cJSON> root = cjson_parse_shared(reply);
  cJSON* data = root ? const_cast<cJSON*>(object_member(root.get(), "data")) : nullptr;
  if (!data) {
    out.result = vl_list_unreadable;
    return out;
  }

  if (const cJSON* error = object_member(data, "error")) {
    const std::string code = cjson_get_string(error, "code", std::string());
    if (code == "-401") {
      out.status_lines.push_back(qel::utils::format_string(
          "ID_PLAY_LIST_E401: code %s note %s\n", code.c_str(),
          cjson_get_string(error, "note", std::string()).c_str()));
    }
    end_play(out, vl_service_error_word(int_member(error, "code", 0)), "getplaylist return errorcode", 1);
    return out;
  }

  if (const cJSON* security = object_member(data, "security")) {
    out.info.ip = cjson_get_string(security, "ip", std::string());
    std::string text = cjson_get_string(security, "encrypt_string", std::string());
    if (text.empty()) text = cjson_get_string(security, "ep", std::string());
    if (!read_security_text(text, in.client_pt, out.info)) {
      out.result = vl_list_no_security;
      return out;
    }
  }

  if (const cJSON* dvd = dvd_or_kept(data, in.dvd_text)) read_languages(dvd, in, out);

  const cJSON* streams = array_member(data, "stream");
  if (!streams) {
    out.result = vl_list_no_streams;
    return out;
  }
  std::vector<const cJSON*> elements;
  std::vector<vl_stream_candidate> candidates;
  std::set<std::string> types_present;
  std::string best;
  for (const cJSON* s = streams->child; s; s = s->next) {
    const int index = static_cast<int>(elements.size());
    elements.push_back(s);
    const std::string name = cjson_get_string(s, "stream_type", std::string());
    const std::string type = stream_type_of_quality(name);
    if (type.empty()) continue;
    types_present.insert(type);
    if (vl_compare_stream_type(type, best) != 0) best = type;
    if (type == in.requested_type) out.quality = name;
    if (out.langcode.empty() || cjson_get_string(s, "audio_lang", std::string()) == out.langcode) {
      candidates.push_back({type, index});
    }
  }
  out.requested_type = settle_requested_type(in.requested_type, best);
  candidates = narrow_candidates(candidates, out.requested_type, types_present.count(out.requested_type) > 0);
  if (candidates.empty()) {
    // Nothing of a type this source can play: no play list to play.
    out.result = vl_list_no_streams;
    return out;
  }
  if (out.quality.empty()) out.quality = cjson_get_string(elements[candidates.front().index], "stream_type", "");
  out.info.stream_type = candidates.front().type;

  read_description(data, out);
  for (const vl_stream_candidate& c : candidates) {
    const int r = read_stream(elements[c.index], c.type, in.client_pt, out);
    if (r != 255) {
      out.result = r;
      out.info.segments.clear();
      return out;
    }
  }
  finish(out, root.get());
  return out;
}

}  // namespace zorvi
