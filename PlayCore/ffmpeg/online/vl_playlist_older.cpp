// The play list of the older interface ("getPlayList"): an array "data"
// whose first element carries every value as text, the stream types in the
// engine's names, and per type the total size, the scrambled stream file id
// and the segments.
#include "PlayCore/ffmpeg/online/cjson_access.h"
#include "PlayCore/ffmpeg/online/request_signing.h"
#include "PlayCore/ffmpeg/online/vl_playlist_common.h"
#include "PlayCore/ffmpeg/online/vl_service_errors.h"
#include "PlayCore/ffmpeg/online/vl_stream_types.h"

#include <climits>
#include <cmath>
#include <memory>

namespace zorvi {

using namespace vl_reader;

namespace {

// The payload: the first element of the array "data"; null when there is none.
const cJSON* first_element(const cJSON* root) {
  const cJSON* data = array_member(root, "data");
  return data ? data->child : nullptr;
}

void read_description(const cJSON* d, vl_playlist& out) {
  vlpt_video_info_ext& info = out.info;
  const std::string lang_of_version = info.lang;
  info.title = cjson_get_string(d, "title", std::string());
  info.logo = cjson_get_string(d, "logo", std::string());
  info.category_id = cjson_get_string(d, "categories", std::string());
  info.lang = lang_of_version.empty() ? text_or(d, "lang", "-") : lang_of_version;
  info.userid = text_or(d, "userid", "-");
  if (const cJSON* show = object_member(d, "show")) {
    info.video_object_id = text_or(show, "showid", "-");
    info.rights = text_or(show, "copyright", "-");
    info.video_type = text_or(show, "show_videotype", "-");
    info.stage = text_or(show, "stage", "-");
  }
  const double seconds = cjson_get_double(d, "seconds", 0.0);
  info.duration = std::isfinite(seconds) && seconds > 0.0 && seconds < 1e9 ? static_cast<float>(seconds) : 0.0f;
}

}  // namespace

vl_playlist read_older_playlist(const std::string& reply, const vl_playlist_input& in) {
  vl_playlist out;
  out.requested_type = in.requested_type;
  out.langcode = in.langcode;
  std::shared_ptr<cJSON> root = cjson_parse_shared(reply);
  if (!root) {
    out.result = vl_list_unreadable;
    return out;
  }
  cJSON* d = const_cast<cJSON*>(first_element(root.get()));
  if (!d || (d->type & 0xFF) != cJSON_Object) {
    out.result = vl_list_no_streams;
    return out;
  }
  if (cjson_get_string(d, "rtmp", std::string()) == "1") {
    end_play(out, vl_error_rtmp, "rtmp or drm not support", 0);
    return out;
  }
  if (cjson_get_string(d, "drm", std::string()) == "1") {
    end_play(out, vl_error_drm, "rtmp or drm not support", 0);
    return out;
  }
  const int code = int_member(d, "error_code", 0);
  if (code < 0) {
    end_play(out, vl_error_word(code, vl_result_error_code(code)), "getplaylist return errorcode", 0);
    return out;
  }

  out.info.ip = cjson_get_string(d, "ip", std::string());
  if (!read_security_text(cjson_get_string(d, "ep", std::string()), in.client_pt, out.info)) {
    out.result = vl_list_no_security;
    return out;
  }

  if (const cJSON* dvd = dvd_or_kept(d, in.dvd_text)) read_languages(dvd, in, out);

  std::string best;
  if (const cJSON* types = array_member(d, "streamtypes")) {
    for (const cJSON* t = types->child; t; t = t->next) {
      if ((t->type & 0xFF) != cJSON_String || !t->valuestring || !*t->valuestring) continue;
      const std::string type = t->valuestring;
      if (vl_compare_stream_type(type, best) != 0) best = type;
      if (type == in.requested_type) out.quality = type;
    }
  }
  out.requested_type = settle_requested_type(in.requested_type, best);
  const std::string& type = out.requested_type;
  if (out.quality.empty()) out.quality = type;
  out.info.stream_type = type.empty() ? "flv" : type;
  read_description(d, out);

  // A requested type that the list lacks finds no size here: vl_list_no_size.
  out.info.total_size = type.empty() ? 0 : cjson_get_int64(object_member(d, "streamsizes"), type.c_str(), 0);
  const int64_t seed = cjson_get_int64(d, "seed", -1);
  const std::string scrambled =
      type.empty() ? std::string() : cjson_get_string(object_member(d, "streamfileids"), type.c_str(), std::string());
  const std::string stream_file_id =
      seed >= 0 && seed <= INT_MAX ? descramble_file_id(shuffle_alphabet(static_cast<int>(seed)), scrambled) : "";
  if (out.info.total_size <= 0 || stream_file_id.size() < 10) {
    out.result = vl_list_no_size;
    return out;
  }

  const vl_address_parts parts = address_parts(out.info, type, in.client_pt);
  int64_t offset = 0;
  if (const cJSON* segs = array_member(object_member(d, "segs"), type.c_str())) {
    for (const cJSON* seg = segs->child; seg; seg = seg->next) {
      const int r = add_segment(out, parts, stream_file_id, cjson_get_int64(seg, "no", -1),
                                cjson_get_int64(seg, "seconds", 0), cjson_get_int64(seg, "size", 0),
                                cjson_get_string(seg, "k", std::string()), offset);
      if (r < 0) {
        out.result = r;
        out.info.segments.clear();
        return out;
      }
    }
  }
  finish(out, root.get());
  return out;
}

int select_video_id(const std::string& reply, std::string& out_id, const std::string& lang, std::string& dvd_text) {
  if (lang.empty() || !out_id.empty()) return 0;
  std::shared_ptr<cJSON> root = cjson_parse_shared(reply);
  const cJSON* d = root ? first_element(root.get()) : nullptr;
  if (!d) return 0;
  const std::string numeric = cjson_get_string(d, "videoid", std::string());
  const std::string encoded = cjson_get_string(d, "vidEncoded", std::string());
  const cJSON* dvd = object_member(d, "dvd");
  if (dvd) cjson_print_to_string(dvd, dvd_text, false);
  const cJSON* versions = array_member(dvd, "audiolang");
  for (const cJSON* v = versions ? versions->child : nullptr; v; v = v->next) {
    const std::string vid = cjson_get_string(v, "vid", std::string());
    if (cjson_get_string(v, "lang", std::string()) != lang || vid == numeric || vid == encoded) continue;
    // The id goes into the next request's path: an empty or unclean one would
    // repeat the same request or break it.
    if (vid.empty() || !is_usable_reply_url("http://" + vid) || vid.find_first_of("/?&#,") != std::string::npos) {
      continue;
    }
    out_id = vid;
    return 1;
  }
  return 0;
}

}  // namespace zorvi
