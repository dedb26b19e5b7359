/*
 * Exercises the steps that turn session values into signed request text and back. A DES key is
 * chosen by type and direction. Outgoing tokens are encrypted with the direction 1 key and
 * appended to an address, while incoming ones are decrypted with the direction 0 key and split at
 * an underscore. The remaining cases cover the seeded alphabet shuffle, the lookup of file ids in
 * an alphabet, and the local MAC text.
 */
#include "PlayCore/ffmpeg/online/des.h"
#include "PlayCore/ffmpeg/online/local_mac_text.h"
#include "PlayCore/ffmpeg/online/request_signing.h"

#include "commons/base64.h"
#include "commons/percent_coding.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace {

using velor_test::Scoped_Env;

// The ninth byte stays zero and terminates an eight-character key. The text for a null result has
// six characters, so it can't be mistaken for a key.
std::string key_of(int type, int direction) {
  char key[9] = {};
  return zorvi::select_des_key(type, direction, key) ? std::string(key) : "<none>";
}

// What the service would send: "sid_token" encrypted with the decryption key
// of the type, base64, percent-encoded.
std::string service_pieces(const std::string& plain, int type) {
  const std::string key = key_of(type, 0);
  // The longest text passed in is 259 bytes, which pads to 264, so 512 is enough.
  unsigned char cipher[512] = {};
  const int n = zorvi::des_encrypt_ecb(reinterpret_cast<const unsigned char*>(plain.data()),
                                       static_cast<int>(plain.size()), cipher, key.c_str());
  return qel::utils::url_encode(qel::utils::base64_encode(cipher, n), false);
}

TEST(RequestSigning, KeysComeFromTheConfigurationPerTypeAndDirection) {
  Scoped_Env d11("VELOR_DES_KEY_11_DECRYPT", "d11d11d1");
  Scoped_Env e11("VELOR_DES_KEY_11_ENCRYPT", "e11e11e1");
  Scoped_Env d63("VELOR_DES_KEY_63_DECRYPT", "d63d63d6");
  Scoped_Env e63("VELOR_DES_KEY_63_ENCRYPT", "e63e63e6");
  Scoped_Env e13("VELOR_DES_KEY_13_ENCRYPT", "short");
  EXPECT_EQ(key_of(11, 0), "d11d11d1");
  EXPECT_EQ(key_of(11, 1), "e11e11e1");
  EXPECT_EQ(key_of(63, 0), "d63d63d6");
  // For type 63 both 5 and -1 select the encryption key, not just 1.
  EXPECT_EQ(key_of(63, 5), "e63e63e6");
  EXPECT_EQ(key_of(63, -1), "e63e63e6");
  EXPECT_EQ(key_of(13, 1), "<none>");  // not 8 characters
  EXPECT_EQ(key_of(13, 0).size(), 8u);
  EXPECT_EQ(key_of(12, 0), "<none>");

  char kept[9] = "kept0000";
  // Type 11 with direction 2 returns the buffer without writing to it, so a non-null result
  // doesn't prove that a key was copied.
  EXPECT_EQ(zorvi::select_des_key(11, 2, kept), kept);
  EXPECT_STREQ(kept, "kept0000");
  EXPECT_EQ(zorvi::select_des_key(63, 1, nullptr), nullptr);
  EXPECT_EQ(zorvi::select_des_key(12, 1, kept), nullptr);
}

TEST(RequestSigning, OutgoingTokenDecryptsToSidFidToken) {
  for (int type : {11, 63}) {
    std::string address = "http://host/path?x=1";
    ASSERT_EQ(zorvi::append_ep_token(address, "4321", "03000801004F", "abcd", type), 0);
    const size_t at = address.find("&ep=");
    ASSERT_NE(at, std::string::npos);
    const std::string ep = address.substr(at + 4);
    EXPECT_EQ(ep.find_first_of("+/="), std::string::npos) << ep;  // percent-encoded
    const std::string cipher = qel::utils::base64_decode(qel::utils::url_decode(ep, false));
    ASSERT_EQ(cipher.size(), 24u);  // 22 bytes, zero-padded
    unsigned char plain[24];
    // DES is symmetric, so the key that encrypted the outgoing token also opens it here.
    zorvi::des_decrypt_ecb(reinterpret_cast<const unsigned char*>(cipher.data()), 24, plain,
                           key_of(type, 1).c_str());
    // The explicit length keeps the two padding zeros in the comparison: 4 + 1 + 12 + 1 + 4 is 22
    // bytes, padded to 24.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), 24), std::string("4321_03000801004F_abcd\0\0", 24));
  }
}

TEST(RequestSigning, OutgoingTokenRefusesLongTextAndUnknownTypes) {
  std::string address = "a";
  EXPECT_EQ(zorvi::append_ep_token(address, std::string(254, 's'), "f", std::string(255, 't'), 11), 0);  // 512 bytes
  address = "a";
  // Two more characters make 514 bytes, and the refusal must leave the address unchanged.
  EXPECT_EQ(zorvi::append_ep_token(address, std::string(256, 's'), "f", std::string(255, 't'), 11), -1);
  EXPECT_EQ(address, "a");
  EXPECT_EQ(zorvi::append_ep_token(address, "s", "f", "t", 12), -1);
  EXPECT_EQ(address, "a");
}

TEST(RequestSigning, IncomingPiecesGiveSidAndToken) {
  const struct {
    std::string plain;
    int result;
    const char* sid;
    const char* token;
  } cases[] = {
      {"1234_abcd", 0, "1234", "abcd"},
      {"12345678_tok_with_more", 0, "12345678", "tok_with_more"},
      {"_", 0, "", ""},
      {"no underscore", -6, "old", "old"},
      {std::string("ab\0_cd", 6), -6, "old", "old"},  // the text ends at the first NUL
      {std::string(249, 'a') + "_b", 0, "", "b"},     // 251 bytes: within the limit once padded
  };
  for (int type : {11, 63}) {
    for (const auto& c : cases) {
      // Both start as "old" so that a failed decode is seen to leave them untouched.
      std::string sid = "old", token = "old";
      EXPECT_EQ(zorvi::decode_ep_pieces(service_pieces(c.plain, type), type, sid, token), c.result) << c.plain;
      // The long row's empty sid is only a filler, since its real sid would be 249 letters, so the
      // outputs aren't compared.
      if (c.plain.size() < 200) {
        EXPECT_EQ(sid, c.sid);
        EXPECT_EQ(token, c.token);
      }
    }
  }
  std::string sid = "old", token = "old";
  // 259 bytes pad to 264, past the limit that the 251-byte row meets at 256.
  EXPECT_EQ(zorvi::decode_ep_pieces(service_pieces(std::string(257, 'a') + "_b", 11), 11, sid, token), -6);
  EXPECT_EQ(zorvi::decode_ep_pieces("", 11, sid, token), -6);
  EXPECT_EQ(zorvi::decode_ep_pieces("%%%%", 11, sid, token), -6);
  EXPECT_EQ(zorvi::decode_ep_pieces(service_pieces("a_b", 11), 12, sid, token), -6);
  EXPECT_EQ(sid, "old");
}

TEST(RequestSigning, ShuffleDrawsAPermutationFromTheSeed) {
  const std::string alphabet = zorvi::file_id_alphabet;
  ASSERT_EQ(alphabet.size(), 68u);
  std::string sorted_alphabet = alphabet;
  std::sort(sorted_alphabet.begin(), sorted_alphabet.end());
  for (int seed : {0, 1, 4711, 65535, 65536, 10177313, INT_MAX}) {
    std::string shuffled = zorvi::shuffle_alphabet(seed);
    // Sorting both sides shows that no character is lost or repeated, whatever the order.
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, sorted_alphabet) << seed;
  }
  // seed 0: 30031 / 65536 * 68 picks 'F' (31), then 9580 / 65536 * 67 picks 'j'.
  EXPECT_EQ(zorvi::shuffle_alphabet(0).substr(0, 2), "Fj");
  // Seeds that differ by 65536 start the same sequence.
  EXPECT_EQ(zorvi::shuffle_alphabet(65536), zorvi::shuffle_alphabet(0));
  EXPECT_NE(zorvi::shuffle_alphabet(1), zorvi::shuffle_alphabet(0));
  EXPECT_EQ(zorvi::shuffle_alphabet(-1), "");
  EXPECT_EQ(zorvi::shuffle_alphabet(INT_MIN), "");
}

TEST(RequestSigning, DescramblesFileIds) {
  // Each number before a star is an index into "abcd". An unfinished last number is dropped, so
  // "3*0" gives only "d", but text with no star comes back unchanged. Empty, negative and too
  // large entries add nothing. Leading blanks and trailing letters are tolerated, and "x" counts
  // as 0.
  const struct {
    const char* scrambled;
    const char* id;
  } cases[] = {
      {"3*0*", "da"},   {"3*0", "d"},       {"12", "12"},     {"7*", ""},     {"**1**", "b"},
      {"-1*2*", "c"},   {"99999999999999999999*0*", "a"}, {" 2*", "c"}, {"2x*", "c"}, {"x*", "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(zorvi::descramble_file_id("abcd", c.scrambled), c.id) << c.scrambled;
}

TEST(RequestSigning, LocalMacTextIsTwelveHexDigits) {
  const std::string mac = zorvi::local_mac_text();
  ASSERT_EQ(mac.size(), 12u);
  EXPECT_EQ(mac.find_first_not_of("0123456789abcdef"), std::string::npos);
  // A second call must give the same text.
  EXPECT_EQ(zorvi::local_mac_text(), mac);
}

}  // namespace
