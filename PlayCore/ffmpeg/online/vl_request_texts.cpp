#include "PlayCore/ffmpeg/online/vl_request_texts.h"

#include "PlayCore/ffmpeg/online/request_signing.h"
#include "PlayCore/ffmpeg/online/vl_service_errors.h"
#include "PlayCore/ffmpeg/source/stream_type_table.h"

#include "commons/hex_coding.h"
#include "commons/md5.h"
#include "commons/service_config.h"
#include "commons/string_format.h"

#include <atomic>
#include <cinttypes>

namespace zorvi {
namespace {

using qel::utils::format_string;

// Only printable ASCII other than the blank.
bool is_clean(const std::string& text) {
  for (unsigned char c : text) {
    if (c <= 0x20 || c >= 0x7F) return false;
  }
  return true;
}

std::string or_default(const std::string& text, const char* fallback) { return text.empty() ? fallback : text; }

}  // namespace

std::string vl_url_piece(int n) {
  switch (n) {
    case 0: return "http://" + qel::utils::service_value("vl_playlist_host") + "/player/getPlayList/VideoIDS/";
    case 1: return "/timezone/+08/version/5/source/video";
    case 2: return "http://" + qel::utils::service_value("vl_flashpath_host") + "/player/getFlvPath/sid/";
    default: return std::string();
  }
}

std::string md5_hex_upper(const std::string& text) {
  unsigned char digest[16];
  qel::utils::md5(reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned>(text.size()), digest);
  return qel::utils::hex_encode(digest, 16);
}

uint64_t next_playlist_ran() {
  static std::atomic<uint64_t> counter{0};
  return counter++;
}

std::string vl_current_playlist_url(const vl_playlist_query& q) {
  return format_string("http://%s/play/get.json?vid=%s%s%s&streamcoding=%s&ct=%d%s&ran=%" PRIu64 "&uniqueid=%s",
                       qel::utils::service_value("vl_playlist_host").c_str(),
                       (q.lang_vid.empty() ? q.evid : q.lang_vid).c_str(),
                       q.fid.empty() ? "" : ("&aid=" + q.fid).c_str(),
                       q.password.empty() ? "" : ("&pwd=" + md5_hex_upper(q.password)).c_str(),
                       or_default(q.stream_coding, "h264").c_str(), signing_type(q.client_pt),
                       q.ticket.empty() ? "" : ("&vltk=" + q.ticket).c_str(), q.ran, q.machine_id.c_str());
}

std::string vl_older_playlist_url(const vl_playlist_query& q) {
  return format_string("%s%s%s%s%s?n=3&password=%s&streamcoding=%s&Pf=1&Sc=1&ctype=%d&ev=1&vltk=%s&ran=%" PRIu64,
                       vl_url_piece(0).c_str(), q.evid.c_str(), q.lang_vid.empty() ? "" : ("," + q.lang_vid).c_str(),
                       vl_url_piece(1).c_str(), q.fid.empty() ? "" : ("/Type/Folder/Fid/" + q.fid).c_str(),
                       q.password.c_str(), or_default(q.stream_coding, "h264").c_str(), 11, q.ticket.c_str(),
                       q.ran);
}

bool vl_segment_file_id(const std::string& stream_file_id, int n, std::string& out) {
  if (n < 0 || n > 0xFF || stream_file_id.size() < 10) return false;
  out = stream_file_id;
  const std::string digits = format_string("%02X", n);
  out[8] = digits[0];
  out[9] = digits[1];
  return true;
}

int vl_segment_address(const vl_address_parts& parts, int n, const std::string& stream_file_id,
                       const std::string& key, int64_t seconds, std::string& fid, std::string& address) {
  std::string segment_fid;
  if (!vl_segment_file_id(stream_file_id, n, segment_fid)) return vl_list_bad_segment;
  const char* kind = segment_fid.compare(0, 2, "05") == 0 ? "m5v" : parts.stream_type == "mp4" ? "mp4" : "flv";
  std::string out = format_string(
      "%s%s_%02d/st/%s/fileid/%s?K=%s&hd=%d&ts=%" PRId64 "&ypp=0&ctype=%s&ev=%s&token=%s&oip=%s",
      vl_url_piece(2).c_str(), parts.sid.c_str(), n, kind, segment_fid.c_str(), key.c_str(),
      stream_type_value(parts.stream_type), seconds, parts.ctype.c_str(), parts.ev.c_str(), parts.token.c_str(),
      parts.ip.c_str());
  if (append_ep_token(out, parts.sid, segment_fid, parts.token, signing_type(parts.client_pt)) < 0) return vl_list_bad_segment;
  if (!is_clean(out)) return vl_list_bad_segment;
  fid = segment_fid;
  address = out;
  return 0;
}

std::string vl_accelerator_url(const std::string& address, const std::string& proxy, const std::string& ua,
                               bool preload) {
  std::string url = address.substr(0, 7) + proxy + "/" + (address.size() > 7 ? address.substr(7) : std::string());
  url += "&ua=" + ua + "&st=vod&from=p2p";
  if (preload) url += "&st=preload&preload=7200";
  return url;
}

std::string vl_range_value(int64_t current, int64_t last) {
  return last < 0 ? format_string("bytes=%" PRId64 "-", current)
                  : format_string("bytes=%" PRId64 "-%" PRId64, current, last);
}

bool is_usable_reply_url(const std::string& url) {
  return url.size() > 7 && url.compare(0, 7, "http://") == 0 && is_clean(url);
}

}  // namespace zorvi
