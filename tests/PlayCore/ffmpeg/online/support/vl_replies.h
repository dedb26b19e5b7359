#pragma once
// Play-list replies of the main video service, as its two interfaces write
// them, for the tests of the readers and of the source. The security text is
// signed with the configured keys, the older interface's stream file id is
// scrambled with the reply's seed.
#include "PlayCore/ffmpeg/online/des.h"
#include "PlayCore/ffmpeg/online/request_signing.h"

#include "commons/base64.h"
#include "commons/percent_coding.h"
#include "commons/string_format.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velor_test {

// What the service sends as "encrypt_string"/"ep": the plain text encrypted
// with the decryption key of the type, base64, percent-encoded.
inline std::string vl_service_signed(const std::string& plain, int type = 11) {
  char key[9] = {};
  if (!zorvi::select_des_key(type, 0, key)) return std::string();
  std::vector<unsigned char> cipher(plain.size() + 16);
  const int n = zorvi::des_encrypt_ecb(reinterpret_cast<const unsigned char*>(plain.data()),
                                       static_cast<int>(plain.size()), cipher.data(), key);
  return qel::utils::url_encode(qel::utils::base64_encode(cipher.data(), n), false);
}

// The plain text of an outgoing "ep" value (the inverse of append_ep_token).
inline std::string vl_client_plain(const std::string& ep, int type = 11) {
  char key[9] = {};
  if (!zorvi::select_des_key(type, 1, key)) return std::string();
  const std::string cipher = qel::utils::base64_decode(qel::utils::url_decode(ep, false));
  if (cipher.empty()) return std::string();
  std::vector<unsigned char> plain(cipher.size() + 8);
  if (zorvi::des_decrypt_ecb(reinterpret_cast<const unsigned char*>(cipher.data()), static_cast<int>(cipher.size()),
                             plain.data(), key) < 0) {
    return std::string();
  }
  const std::string text(reinterpret_cast<char*>(plain.data()), cipher.size());
  return text.substr(0, text.find('\0'));
}

struct vl_seg {
  int64_t ms;  // video milliseconds
  int64_t size;
  std::string key;
};

struct vl_stream {
  std::string name = "mp4hd";  // the service's quality name
  std::string audio_lang = "default";
  std::string file_id = "0300020100ABCDEF0123456789";
  std::vector<vl_seg> segs;
  std::string transfer_mode;  // empty: not sent
};

inline int64_t total_size_of(const vl_stream& s) {
  int64_t total = 0;
  for (const vl_seg& seg : s.segs) total += seg.size;
  return total;
}

// A reply of the current interface ("play/get.json").
struct vl_current_reply {
  std::string sid = "4711";
  std::string token = "tok9";
  std::string ip = "10.1.2.3";
  bool signed_text = true;  // with "security"
  std::string dvd;          // raw JSON of "dvd", empty: none
  double seconds = 0;
  std::vector<vl_stream> streams;

  std::string text() const {
    using qel::utils::format_string;
    std::string out = "{\"data\":{";
    if (signed_text) {
      out += format_string("\"security\":{\"ip\":\"%s\",\"encrypt_string\":\"%s\"},", ip.c_str(),
                           vl_service_signed(sid + "_" + token).c_str());
    }
    if (!dvd.empty()) out += "\"dvd\":" + dvd + ",";
    out += format_string("\"video\":{\"title\":\"clip\",\"seconds\":%.3f},\"stream\":[", seconds);
    for (size_t i = 0; i < streams.size(); ++i) {
      const vl_stream& s = streams[i];
      if (i) out += ",";
      out += format_string("{\"stream_type\":\"%s\",\"audio_lang\":\"%s\",\"size\":%lld,\"stream_fileid\":\"%s\",",
                           s.name.c_str(), s.audio_lang.c_str(), static_cast<long long>(total_size_of(s)),
                           s.file_id.c_str());
      if (!s.transfer_mode.empty()) out += "\"transfer_mode\":\"" + s.transfer_mode + "\",";
      out += "\"segs\":[";
      for (size_t n = 0; n < s.segs.size(); ++n) {
        if (n) out += ",";
        out += format_string("{\"total_milliseconds_video\":\"%lld\",\"size\":\"%lld\",\"key\":\"%s\"}",
                             static_cast<long long>(s.segs[n].ms), static_cast<long long>(s.segs[n].size),
                             s.segs[n].key.c_str());
      }
      out += "]}";
    }
    return out + "]}}";
  }
};

// The older interface's scrambling of a stream file id: each character as
// its index in the seed's alphabet, followed by "*".
inline std::string vl_scrambled(const std::string& file_id, int seed) {
  const std::string alphabet = zorvi::shuffle_alphabet(seed);
  std::string out;
  for (char c : file_id) out += std::to_string(alphabet.find(c)) + "*";
  return out;
}

}  // namespace velor_test
