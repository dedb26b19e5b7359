/*
 * Checks the DES code at two levels. Single blocks, held as 64-bit numbers, are compared with
 * published answers in both directions. The ECB functions on byte buffers are then compared with
 * those block functions, which covers byte order, padding, return values and refused arguments.
 */
#include "PlayCore/ffmpeg/online/des.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Writes the most significant byte first, filling from the end as the value shifts right:
// 0x4142434445464748 becomes "ABCDEFGH".
void to_bytes(uint64_t value, unsigned char* out) {
  for (int i = 7; i >= 0; --i, value >>= 8) out[i] = static_cast<unsigned char>(value);
}

// Known answers of the DES validation tests (NIST SP 800-17: variable
// plaintext, variable key, permutation and substitution tables) and the
// ECB example of FIPS 81.
TEST(Des, MatchesThePublishedKnownAnswers) {
  const struct {
    uint64_t key, plain, cipher;
  } cases[] = {
      {0x0101010101010101, 0x8000000000000000, 0x95F8A5E5DD31D900},
      {0x0101010101010101, 0x4000000000000000, 0xDD7F121CA5015619},
      {0x0101010101010101, 0x2000000000000000, 0x2E8653104F3834EA},
      {0x0101010101010101, 0x1000000000000000, 0x4BD388FF6CD81D4F},
      {0x8001010101010101, 0x0000000000000000, 0x95A8D72813DAA94D},
      {0x4001010101010101, 0x0000000000000000, 0x0EEC1487DD8C26D5},
      {0x2001010101010101, 0x0000000000000000, 0x7AD16FFB79C45926},
      {0x1046913489980131, 0x0000000000000000, 0x88D55E54F54C97B4},
      {0x7CA110454A1A6E57, 0x01A1D6D039776742, 0x690F5B0D9A26939B},
      {0x0131D9619DC1376E, 0x5CD54CA83DEF57DA, 0x7A389D10354BD271},
      {0x0123456789ABCDEF, 0x4E6F772069732074, 0x3FA40E8A984D4815},
      {0x133457799BBCDFF1, 0x0123456789ABCDEF, 0x85E813540F0AB405},
  };
  for (const auto& c : cases) {
    unsigned char key[8];
    to_bytes(c.key, key);
    const zorvi::des_key_schedule keys = zorvi::des_set_key(key);
    // Both directions use the same key schedule.
    EXPECT_EQ(zorvi::des_encrypt_block(keys, c.plain), c.cipher) << std::hex << c.key;
    EXPECT_EQ(zorvi::des_decrypt_block(keys, c.cipher), c.plain) << std::hex << c.key;
  }
}

// Encryption returns the number of bytes written, decryption the number of bytes it had to pad,
// and both return -1 for bad arguments.
TEST(Des, EcbZeroPadsOnEncryptionAndBlankPadsOnDecryption) {
  const char* key = "0123abcd";
  unsigned char key_bytes[8];
  std::memcpy(key_bytes, key, 8);
  const zorvi::des_key_schedule keys = zorvi::des_set_key(key_bytes);
  const unsigned char text[] = "ABCDEFGHIJKLMNOP";
  unsigned char out[16];

  EXPECT_EQ(zorvi::des_encrypt_ecb(text, 8, out, key), 8);
  unsigned char expected[8];
  to_bytes(zorvi::des_encrypt_block(keys, 0x4142434445464748), expected);
  EXPECT_EQ(0, std::memcmp(out, expected, 8));

  // Overwrites the earlier result so that stale bytes cannot pass for new output.
  std::memset(out, 0xAA, sizeof out);
  EXPECT_EQ(zorvi::des_encrypt_ecb(text, 9, out, key), 16);
  // The ninth byte, 'I' (0x49), is alone in the second block, and seven zeros fill it up.
  to_bytes(zorvi::des_encrypt_block(keys, 0x4900000000000000), expected);
  EXPECT_EQ(0, std::memcmp(out + 8, expected, 8));

  unsigned char plain[16];
  EXPECT_EQ(zorvi::des_decrypt_ecb(out, 16, plain, key), 0);
  // The zero padding is not stripped on decryption.
  EXPECT_EQ(0, std::memcmp(plain, "ABCDEFGHI\0\0\0\0\0\0\0", 16));
  // 13 bytes leave "IJKLM" in the second block, so three blanks (0x20) complete it before it is
  // decrypted.
  EXPECT_EQ(zorvi::des_decrypt_ecb(text, 13, plain, key), 3);
  to_bytes(zorvi::des_decrypt_block(keys, 0x494A4B4C4D202020), expected);
  EXPECT_EQ(0, std::memcmp(plain + 8, expected, 8));

  // Sentinel values reveal a write by a refused call.
  unsigned char untouched[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(zorvi::des_encrypt_ecb(text, 0, untouched, key), -1);
  EXPECT_EQ(zorvi::des_encrypt_ecb(nullptr, 8, untouched, key), -1);
  EXPECT_EQ(zorvi::des_encrypt_ecb(text, 8, nullptr, key), -1);
  EXPECT_EQ(zorvi::des_decrypt_ecb(text, 8, untouched, nullptr), -1);
  EXPECT_EQ(zorvi::des_decrypt_ecb(text, -8, untouched, key), -1);
  EXPECT_EQ(untouched[0], 1);
}

}  // namespace
