/*
 * Formats four 16-bit numbers as dotted text and reads such numbers back with sscanf. The parser
 * tries its forms in turn and hands the numbers over only once a form has matched.
 */
#include "common/accelerator_version.h"

#include <cstdio>

namespace varnel {

std::string ipv4_to_string(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  // The longest text, four times 65535 with dots, is 23 characters plus the terminator.
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", a, b, c, d);
  return text;
}

std::string ipv4_to_string(const uint16_t parts[4]) {
  return ipv4_to_string(parts[0], parts[1], parts[2], parts[3]);
}

int parse_accelerator_version(uint16_t out[4], const char* text) {
  if (!out || !text) return -1;
  // Parsed into a copy so that a form that fails half-way changes nothing.
  unsigned short v[4] = {out[0], out[1], out[2], out[3]};
  char word[256];
  bool matched = std::sscanf(text, "%hu.%hu.%hu.%hu", &v[0], &v[1], &v[2], &v[3]) == 4 ||
                 std::sscanf(text, "Peer %hu.%hu.%hu.%hu (build: %255s", &v[0], &v[1], &v[2],
                             &v[3], word) == 5 ||
                 std::sscanf(text, "%255s %hu,%hu,%hu,%hu", word, &v[0], &v[1], &v[2], &v[3]) == 5;
  if (!matched) {
    v[0] = out[0], v[1] = out[1], v[2] = out[2], v[3] = out[3];
    matched = std::sscanf(text, "%hu.%hu.%hu", &v[0], &v[1], &v[2]) == 3;
  }
  if (!matched) return -1;
  for (int i = 0; i < 4; ++i) out[i] = v[i];
  return 0;
}

}  // namespace varnel
