#pragma once
// One fuzz input for an HTTP parser: the first byte picks whole-body mode (odd:
// on) and the split pattern, the rest is the bytes a peer sends (so the text
// seeds start with "0" or "1"). They are fed whole, in random splits and byte
// by byte, as a connection would read them, and then the peer closes; what
// the owner sees, before the close and after it, must be the same every time.
#include "PlayCore/ffmpeg/net/http_parser.h"
#include "tests/PlayCore/ffmpeg/net/support/http_feed.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace velor_fuzz {

template <class Parser>
std::string transcript(bool whole_body, const std::vector<std::string>& pieces) {
  Parser parser;
  return velor_test::transcript_of(parser, whole_body, pieces);
}

template <class Parser>
int fuzz_one(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool whole_body = data[0] & 1;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::string whole = transcript<Parser>(whole_body, {bytes});
  std::vector<std::string> split;
  std::minstd_rand random(data[0]);
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = 1 + random() % 64;
    split.push_back(bytes.substr(at, length));
    at += length;
  }
  std::vector<std::string> single;
  for (char c : bytes) single.emplace_back(1, c);
  for (const auto* pieces : {&split, &single}) {
    const std::string other = transcript<Parser>(whole_body, *pieces);
    if (other != whole) {
      std::fprintf(stderr, "fed whole:\n%s\nfed in %zu pieces:\n%s\n", whole.c_str(), pieces->size(), other.c_str());
      std::abort();
    }
  }
  return 0;
}

}  // namespace velor_fuzz
