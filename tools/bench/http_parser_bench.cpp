// How fast the response parser reads a chunked body that is already whole in
// its receive buffer (the parser alone, no socket): a 256 MiB body in chunks
// of several sizes, handed over chunk by chunk to an owner that takes them.
// usage: http_parser_bench [MiB] [runs]   target: at least 500 MB/s
#include "PlayCore/ffmpeg/net/http_parser.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The whole reply: head, chunks of `chunk` bytes, the last chunk.
std::string chunked_reply(size_t body_bytes, size_t chunk) {
  std::string reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Type: video/mp2t\r\n\r\n";
  reply.reserve(body_bytes + body_bytes / chunk * 16 + 256);
  char size_line[32];
  for (size_t sent = 0; sent < body_bytes; sent += chunk) {
    const size_t n = std::min(chunk, body_bytes - sent);
    std::snprintf(size_line, sizeof size_line, "%zx\r\n", n);
    reply += size_line;
    reply.append(n, static_cast<char>('a' + sent / chunk % 26));
    reply += "\r\n";
  }
  reply += "0\r\n\r\n";
  return reply;
}

// Seconds to parse `reply` once; the body bytes handed over are checked.
double parse_once(const std::string& reply, size_t body_bytes) {
  std::shared_ptr<zorvi::buffer> in(new zorvi::buffer());
  in->sputn(reply.data(), static_cast<std::streamsize>(reply.size()));
  zorvi::http_response_parser parser;
  zorvi::http_connection_flags flags;
  size_t got = 0;
  const auto start = std::chrono::steady_clock::now();
  while (in->size() > 0) {
    const boost::tribool done = parser.consume(flags, in);
    if (!done && !boost::indeterminate(done)) break;
    for (const auto& piece : parser.body()) got += piece->size();
    parser.body().clear();
    if (done && parser.get_state() == 28) break;  // finished
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (got != body_bytes) {
    std::fprintf(stderr, "handed over %zu of %zu body bytes\n", got, body_bytes);
    std::exit(1);
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const size_t body_bytes = mib << 20;
  std::printf("response parser, %zu MiB chunked body whole in the buffer, median of %d runs\n", mib, runs);
  for (size_t chunk : {4096, 16384, 65536, 1 << 20}) {
    const std::string reply = chunked_reply(body_bytes, chunk);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(parse_once(reply, body_bytes));
    std::sort(times.begin(), times.end());
    const double rate = body_bytes / times[times.size() / 2] / 1e6;
    std::printf("  chunks of %7zu bytes: %8.0f MB/s  (target 500: %s)\n", chunk, rate, rate >= 500 ? "met" : "MISSED");
  }
  return 0;
}
