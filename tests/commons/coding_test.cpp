/*
 * Checks the text codings and digests against known values: Base64, percent coding, hexadecimal,
 * MD5 and HMAC-MD5, along with comparison and conversion that deal with letter case. Encoders are
 * compared with fixed text, and decoders are also given broken input to pin down what they return.
 * The digest tests print their bytes through hex_encode, so a fault there would show up in them as
 * well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commons/base64.h"
#include "commons/hex_coding.h"
#include "commons/md5.h"
#include "commons/percent_coding.h"
#include "commons/text_case.h"

namespace {

using namespace qel::utils;

// Passes the length explicitly, so text with zero bytes is encoded in full.
std::string b64(const std::string& s) {
  return base64_encode(reinterpret_cast<const unsigned char*>(s.data()), unsigned(s.size()));
}

TEST(Base64Test, Rfc4648Vectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"},
      {std::string(1, '\0'), "AA=="}};
  // Both encoders must agree, and both decoders must restore the input, including a single zero
  // byte.
  for (const auto& c : cases) {
    EXPECT_EQ(b64(c.first), c.second);
    EXPECT_EQ(base64_decode(c.second), c.first);
    EXPECT_EQ(base64_decode_strict(c.second), c.first);
    std::vector<unsigned char> bytes(c.first.begin(), c.first.end());
    EXPECT_EQ(base64_encode_lines(bytes, false), c.second);
  }
  // A null pointer gives empty text even with a length of three.
  EXPECT_EQ(base64_encode(nullptr, 3), "");
}

TEST(Base64Test, LenientDecodeStopsAtPaddingOrStrangeCharacter) {
  EXPECT_EQ(base64_decode("Zm8=Zm9v"), "fo");
  EXPECT_EQ(base64_decode("Zm9v*Zm9v"), "foo");
  EXPECT_EQ(base64_decode("Zm9vY"), "foo");  // a single leftover character gives nothing
  // Missing padding is accepted here: three characters still give two bytes.
  EXPECT_EQ(base64_decode("Zm8"), "fo");
}

// Line breaks are skipped, but a bad end throws away the whole result, including the good group in
// front of it. The lenient decoder keeps what it has decoded so far.
TEST(Base64Test, StrictDecodeSkipsNoiseAndRefusesBrokenEnds) {
  EXPECT_EQ(base64_decode_strict("Zm9v\r\nYmFy"), "foobar");
  EXPECT_EQ(base64_decode_strict("Zm8"), "");        // partial group without '='
  EXPECT_EQ(base64_decode_strict("Zm9vY="), "");     // single leftover
  EXPECT_EQ(base64_decode_strict("Zm9vYg=="), "foob");
}

TEST(Base64Test, LineBreaksAfter104Characters) {
  std::vector<unsigned char> bytes(100, 'x');  // 34 groups
  std::string text = base64_encode_lines(bytes, true);
  // One hundred bytes need 34 groups of four, 136 characters, plus the two of one line break. The
  // break follows 104 characters, or 26 groups, and the remaining 32 get none at the end.
  ASSERT_EQ(text.size(), 136u + 2);
  EXPECT_EQ(text.substr(104, 2), "\r\n");
  EXPECT_EQ(text.find("\r\n", 106), std::string::npos);
  EXPECT_EQ(base64_decode_strict(text), std::string(100, 'x'));
}

// The flag decides whether a dot stays or becomes %2E. Bytes above 0x7F are negative where char is
// signed, so the encoder has to treat them as unsigned to get %E6.
TEST(PercentCodingTest, EncodeKeepsUnreservedAndDotOnRequest) {
  EXPECT_EQ(url_encode("a b", false), "a%20b");
  EXPECT_EQ(url_encode("v1.2_x-y", true), "v1.2_x-y");
  EXPECT_EQ(url_encode("v1.2", false), "v1%2E2");
  EXPECT_EQ(url_encode("\xE6\x92\xAD/", false), "%E6%92%AD%2F");
}

// An escape needs two hex digits of either case; otherwise the percent sign stays as text. In %%41
// the first sign is kept and decoding goes on at the second, which gives %A.
TEST(PercentCodingTest, DecodeTable) {
  const struct {
    const char* in;
    bool plus;
    const char* out;
  } cases[] = {
      {"a%20b", false, "a b"},  {"a+b", true, "a b"},   {"a+b", false, "a+b"},
      {"%E6%92%ad", false, "\xE6\x92\xAD"},
      {"100%", false, "100%"},  {"%4", false, "%4"},   {"%zz1", false, "%zz1"}, {"%%41", false, "%A"},
  };
  for (const auto& c : cases) EXPECT_EQ(url_decode(c.in, c.plus), c.out) << c.in;
}

// Decoding returns the number of bytes, or -1 for an odd length, a character that is no hex digit,
// or an output too small. Empty text fits an output of size zero and gives 0.
TEST(HexCodingTest, EncodeDecodeAndRefusals) {
  const unsigned char bytes[] = {0x0A, 0xFF};
  EXPECT_EQ(hex_encode(bytes, 2), "0AFF");
  EXPECT_EQ(hex_encode(nullptr, 2), "");
  unsigned char out[4] = {0};
  EXPECT_EQ(hex_decode("0aff", out, 4), 2);
  EXPECT_EQ(out[0], 0x0A);
  EXPECT_EQ(out[1], 0xFF);
  EXPECT_EQ(hex_decode("0af", out, 4), -1);
  EXPECT_EQ(hex_decode("0aff", out, 1), -1);
  EXPECT_EQ(hex_decode("0g", out, 4), -1);
  EXPECT_EQ(hex_decode("", out, 0), 0);
}

std::string md5_hex(const std::string& s) {
  unsigned char digest[16];
  EXPECT_TRUE(md5(reinterpret_cast<const unsigned char*>(s.data()), unsigned(s.size()), digest));
  return hex_encode(digest, 16);
}

TEST(Md5Test, Rfc1321Vectors) {
  EXPECT_EQ(md5_hex(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(md5_hex("a"), "0CC175B9C0F1B6A831C399E269772661");
  EXPECT_EQ(md5_hex("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(md5_hex("message digest"), "F96B697D7CB7938D525A2F31AAF161D0");
  // Eighty characters, more than one 64-byte block of MD5.
  EXPECT_EQ(md5_hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
            "57EDF4A22BE3C955AC49DA2E2107B67A");
}

// Pieces of seven do not divide the 64-byte block: nine give 63 bytes, so the tenth is split
// across two blocks. The last piece has 1000 - 142 * 7 = 6 bytes.
TEST(Md5Test, UpdateInPiecesMatchesOneCall) {
  std::string text(1000, 'q');
  md5_ctx ctx;
  md5_init(&ctx);
  for (size_t i = 0; i < text.size(); i += 7)
    md5_update(&ctx, text.data() + i, unsigned(std::min<size_t>(7, text.size() - i)));
  unsigned char digest[16];
  md5_final(digest, &ctx);
  EXPECT_EQ(hex_encode(digest, 16), md5_hex(text));
}

TEST(HmacMd5Test, Rfc2202Vectors) {
  unsigned char digest[16];
  // The lengths are passed separately, so keys and messages need no terminator.
  std::string key(16, '\x0b');
  EXPECT_EQ(hmac_md5("Hi There", 8, key.data(), 16, digest), 16u);
  EXPECT_EQ(hex_encode(digest, 16), "9294727A3638BB1C13F48EF8158BFC9D");
  hmac_md5("what do ya want for nothing?", 28, "Jefe", 4, digest);
  EXPECT_EQ(hex_encode(digest, 16), "750C783E6AB0B503EAA86E310A5DB738");
  // A key longer than a block is hashed first; a message longer than a block.
  std::string long_key(80, '\xaa');
  std::string msg = "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data";
  hmac_md5(msg.data(), unsigned(msg.size()), long_key.data(), 80, digest);
  EXPECT_EQ(hex_encode(digest, 16), "6F630FAD67CDA0EE1FB1F562DB3AA53E");
}

TEST(TextCaseTest, CompareAndConvert) {
  EXPECT_EQ(stricmp_a("Velor", "vELOR"), 0);
  EXPECT_LT(stricmp_a("abc", "ABD"), 0);
  // With case ignored the first three letters are equal, and the longer text sorts after the
  // shorter.
  EXPECT_GT(stricmp_a("abcd", "ABC"), 0);
  EXPECT_EQ(stricmp_w(L"Mkv", L"MKV"), 0);
  EXPECT_LT(stricmp_w(L"a", L"B"), 0);
  // A writable array, since the conversion changes it in place. A count of 3 lowers just the first
  // three letters.
  char text[] = "MiXeD";
  EXPECT_STREQ(to_lower_inplace(text, 3), "mixeD");
  EXPECT_STREQ(to_upper_inplace(text, 5), "MIXED");
}

}  // namespace
