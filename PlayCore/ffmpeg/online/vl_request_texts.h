#pragma once
// The addresses the main online source requests: its play lists (the
// current and the older interface), the signed address of each segment,
// that address through the accelerator's proxy, and the byte range of a
// download. Pure functions of their inputs; the hosts come from the
// configuration ("vl_playlist_host", "vl_flashpath_host").
#include <cstdint>
#include <string>

namespace zorvi {

// 0: the older play-list base (".../player/getPlayList/VideoIDS/"), 1:
// "/timezone/+08/version/5/source/video", 2: the flash-path base
// (".../player/getFlvPath/sid/"); anything else empty.
std::string vl_url_piece(int n);

// The MD5 digest of the text as 32 upper-case hexadecimal digits.
std::string md5_hex_upper(const std::string& text);

// The "ran" value of the next play-list request: 0, 1, ... per process.
uint64_t next_playlist_ran();

struct vl_playlist_query {
  std::string evid;
  std::string lang_vid;  // the requested language's version; empty until known
  std::string fid;
  std::string password;
  std::string stream_coding;  // "h264" when empty
  std::string ticket;
  bool client_pt = false;
  uint64_t ran = 0;
  std::string machine_id;
};

// "http://<play-list host>/play/get.json?vid=..." of the current interface.
std::string vl_current_playlist_url(const vl_playlist_query& q);
// ".../getPlayList/VideoIDS/<evid>[,<lang_vid>]/timezone/...?n=3&..." of the
// older one.
std::string vl_older_playlist_url(const vl_playlist_query& q);

// What a play list gives for building segment addresses.
struct vl_address_parts {
  std::string sid;
  std::string token;
  std::string ip;
  std::string ctype;
  std::string ev;
  std::string stream_type;  // engine stream type
  bool client_pt = false;   // signs with type 63 instead of 11
};

// The stream file id with its characters 8 and 9 replaced by n in two
// upper-case hexadecimal digits. False when n is not 0..255 or the id is
// shorter than 10 characters.
bool vl_segment_file_id(const std::string& stream_file_id, int n, std::string& out);

// The signed address of segment n (number n, duration `seconds`, key) into
// address, and its file id into fid. vl_list_bad_segment when the file id cannot be made, the
// token cannot be signed, or a reply text would put a blank or a control
// byte into the address.
int vl_segment_address(const vl_address_parts& parts, int n, const std::string& stream_file_id,
                       const std::string& key, int64_t seconds, std::string& fid, std::string& address);

// The address through the accelerator's proxy "host:port": the proxy put
// after "http://", then "&ua=<ua>&st=vod&from=p2p", and for a segment
// fetched ahead of the reader "&st=preload&preload=7200".
std::string vl_accelerator_url(const std::string& address, const std::string& proxy, const std::string& ua,
                               bool preload);

// "bytes=<current>-<last>", nothing after the dash when last is -1.
std::string vl_range_value(int64_t current, int64_t last);

// A URL taken from a reply is used only when it is a plain "http://" address
// without blanks or control bytes (they would reach the request line).
bool is_usable_reply_url(const std::string& url);

}  // namespace zorvi
