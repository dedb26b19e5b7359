/*
 * Builds the encrypted token put on segment addresses, opens the session pieces that arrive
 * encrypted, and rebuilds scrambled file ids. Both token functions fetch their key into a local
 * nine-byte array and pass the result of select_des_key straight to the DES routine; one applies
 * DES, base64 and percent coding in that order, the other undoes them in reverse. The file-id
 * functions share no state with these: a caller derives an alphabet from a seed first, then gives
 * it to descramble_file_id.
 */
#include "PlayCore/ffmpeg/online/request_signing.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/online/des.h"

#include "commons/base64.h"
#include "commons/percent_coding.h"
#include "commons/service_config.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>

namespace zorvi {

namespace {

// The six keys are service constants kept in the configuration as
// "des_key_<type>_decrypt" and "des_key_<type>_encrypt". Into out with its
// terminator; null unless the key has 8 characters.
char* copy_key(int type, bool encrypt, char* out) {
  const std::string key =
      qel::utils::service_value("des_key_" + std::to_string(type) + (encrypt ? "_encrypt" : "_decrypt"));
  if (key.size() != 8) return nullptr;
  // With the size known to be 8, nine bytes are the key and the terminator of c_str(), which fills
  // the caller's array exactly.
  std::memcpy(out, key.c_str(), 9);
  return out;
}

}  // namespace

char* select_des_key(int type, int direction, char* out) {
  if ((type != 11 && type != 13 && type != 63) || !out) return nullptr;
  if (type == 63) {
    out[8] = '\0';
    return copy_key(type, direction != 0, out);
  }
  if (direction != 0 && direction != 1) return out;
  return copy_key(type, direction == 1, out);
}

int append_ep_token(std::string& address, const std::string& sid, const std::string& fid, const std::string& token,
                    int type) {
  const std::string plain = sid + "_" + fid + "_" + token;
  if (plain.size() > static_cast<size_t>(signing_plain_limit)) return err_refused;
  char key[9] = {};
  unsigned char cipher[signing_plain_limit] = {};
  const int length = des_encrypt_ecb(reinterpret_cast<const unsigned char*>(plain.data()),
                                     static_cast<int>(plain.size()), cipher, select_des_key(type, 1, key));
  // address is untouched up to here, so a failed encryption leaves it as the caller passed it.
  if (length < 0) return err_failed;
  address += "&ep=";
  // Base64 text may hold "+", "/" and "=", which have meanings of their own in a query, hence the
  // percent coding on top.
  address += qel::utils::url_encode(qel::utils::base64_encode(cipher, static_cast<unsigned>(length)), false);
  return 0;
}

int decode_ep_pieces(const std::string& text, int type, std::string& sid, std::string& token) {
  const std::string decoded = qel::utils::base64_decode(qel::utils::url_decode(text, false));
  if (decoded.size() > static_cast<size_t>(signing_pieces_limit)) return ep_pieces_unusable;
  char key[9] = {};
  unsigned char plain[signing_pieces_limit] = {};
  const int pad = des_decrypt_ecb(reinterpret_cast<const unsigned char*>(decoded.data()),
                                  static_cast<int>(decoded.size()), plain, select_des_key(type, 0, key));
  if (pad < 0) return ep_pieces_unusable;
  const size_t decrypted = decoded.size() + pad;
  // The plain text ends at its first zero byte, or at decrypted when there is none, so padding
  // zeros do not end up in the token.
  const std::string text_part(reinterpret_cast<const char*>(plain),
                              std::find(plain, plain + decrypted, '\0') - plain);
  const size_t underscore = text_part.find('_');
  if (underscore == std::string::npos) return ep_pieces_unusable;
  // Written only after the last check, so a failure leaves both as they were. Only the first "_"
  // splits: "a_b_c" gives sid "a" and token "b_c".
  sid = text_part.substr(0, underscore);
  token = text_part.substr(underscore + 1);
  return 0;
}

const char file_id_alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ/\\:._-1234567890";

std::string shuffle_alphabet(int seed) {
  if (seed < 0) return "";
  std::string source = file_id_alphabet;
  std::string result;
  int64_t state = seed;
  while (!source.empty()) {
    // The state stays within 0 to 65535, so the fraction below is less than 1 and index is always
    // inside source. Seed 0 gives 30031, then 30031 / 65536 * 68 = 31.16, so index 31 takes "F"
    // first; erasing it leaves 67 characters for the next draw.
    state = (state * 211 + 30031) % 65536;
    const size_t index = static_cast<size_t>(std::floor(state / 65536.0 * static_cast<double>(source.size())));
    result += source[index];
    source.erase(index, 1);
  }
  return result;
}

namespace {

// atoi's reading (leading blanks, a sign, digits), held within the int range.
int leading_number(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // Clamping at each digit keeps the next multiplication far inside 64 bits: "99999999999" reads
    // as 2147483647.
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), INT_MAX);
  }
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

std::string descramble_file_id(const std::string& alphabet, const std::string& scrambled) {
  if (scrambled.find('*') == std::string::npos) return scrambled;
  std::string result;
  std::string number;
  for (char c : scrambled) {
    if (c != '*') {
      number += c;
      continue;
    }
    // A leading "*" or two in a row pick nothing; without this the empty text would read as 0 and
    // add the alphabet's first character.
    if (number.empty()) continue;
    const int n = leading_number(number);
    // With the alphabet "abc", "2*0*7*" gives "ca": 7 lies outside and is skipped.
    if (n >= 0 && static_cast<size_t>(n) < alphabet.size()) result += alphabet[n];
    number.clear();
  }
  return result;
}

}  // namespace zorvi
