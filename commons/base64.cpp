/*
 * Converts between bytes and Base64 text, with two encoders and two decoders that share one
 * alphabet and differ in how they treat line breaks and malformed input. Encoding packs three
 * bytes into 24 bits and emits four sextets. Decoding gathers sextets into groups of four and
 * passes each group, or a shorter last one, to decode_group.
 */
#include "commons/base64.h"

namespace qel {
namespace utils {

namespace {

// Index 64 is the padding character.
constexpr char kTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

int value_of(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Appends the bytes of a group of 2 to 4 sextets.
void decode_group(const int* v, int count, std::string& out) {
  // Sextets 19 and 16 ("TQ") give 76 | 1 = 77, the letter M. Two sextets yield one byte, three
  // yield two, and the unused low bits of the last are dropped.
  out += char((v[0] << 2) | (v[1] >> 4));
  if (count > 2) out += char(((v[1] & 0x0F) << 4) | (v[2] >> 2));
  if (count > 3) out += char(((v[2] & 0x03) << 6) | v[3]);
}

}  // namespace

std::string base64_encode(const unsigned char* data, unsigned len) {
  std::string out;
  if (!data) return out;
  out.reserve((len + 2) / 3 * 4);
  unsigned i = 0;
  for (; i + 2 < len; i += 3) {
    unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kTable[v >> 18];
    out += kTable[(v >> 12) & 63];
    out += kTable[(v >> 6) & 63];
    out += kTable[v & 63];
  }
  // One or two bytes are left here; zero bits fill the last sextet, so the single byte M becomes
  // "TQ==".
  if (len - i == 1) {
    unsigned v = data[i] << 16;
    out += kTable[v >> 18];
    out += kTable[(v >> 12) & 63];
    out += "==";
  } else if (len - i == 2) {
    unsigned v = (data[i] << 16) | (data[i + 1] << 8);
    out += kTable[v >> 18];
    out += kTable[(v >> 12) & 63];
    out += kTable[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string base64_decode(const std::string& text) {
  std::string out;
  int group[4];
  int count = 0;
  for (unsigned char c : text) {
    int v = value_of(c);
    if (v < 0) break;  // '=' or any other character ends the input
    group[count++] = v;
    if (count == 4) {
      decode_group(group, 4, out);
      count = 0;
    }
  }
  // Missing padding is accepted, but a lone sextet is dropped because 6 bits cannot fill a byte.
  if (count >= 2) decode_group(group, count, out);
  return out;
}

std::string base64_encode_lines(const std::vector<unsigned char>& data, bool line_breaks) {
  std::string out;
  int counter = 0;
  size_t len = data.size();
  for (size_t i = 0; i < len; i += 3) {
    size_t rest = len - i;
    unsigned v = data[i] << 16;
    if (rest > 1) v |= data[i + 1] << 8;
    if (rest > 2) v |= data[i + 2];
    out += kTable[v >> 18];
    out += kTable[(v >> 12) & 63];
    out += kTable[rest > 1 ? (v >> 6) & 63 : 64];
    out += kTable[rest > 2 ? v & 63 : 64];
    counter += 3;  // the counter this format has always used: 104 characters a line
    // The 26th group brings the counter to 78, so 78 bytes of data end with a line break too.
    if (line_breaks && counter >= 76) {
      out += "\r\n";
      counter = 0;
    }
  }
  return out;
}

std::string base64_decode_strict(const std::string& text) {
  std::string out;
  int group[4];
  int count = 0;
  bool padded = false;
  for (unsigned char c : text) {
    if (c == '=') {
      padded = true;
      break;
    }
    int v = value_of(c);
    // Characters outside the alphabet, line breaks among them, are skipped and do not end the
    // input.
    if (v < 0) continue;
    group[count++] = v;
    if (count == 4) {
      decode_group(group, 4, out);
      count = 0;
    }
  }
  // An incomplete last group needs a '=' after it: "TQ==" gives M, while "TQ" makes the whole
  // result empty, earlier groups included.
  if (count == 1 || (count > 1 && !padded)) return std::string();
  if (count > 1) decode_group(group, count, out);
  return out;
}

}  // namespace utils
}  // namespace qel
