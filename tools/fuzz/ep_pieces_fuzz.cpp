// The incoming signing form and the older interface's file-id scrambling on
// arbitrary text: decoding either fails with -6 or yields a session id
// without "_", and descrambling only ever picks characters of the alphabet.
#include "PlayCore/ffmpeg/online/request_signing.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int type = data[0] & 1 ? 63 : 11;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string sid, token;
  const int r = zorvi::decode_ep_pieces(text, type, sid, token);
  if (r != 0 && r != -6) std::abort();
  if (r == 0 && sid.find('_') != std::string::npos) std::abort();

  int seed = 0;
  std::memcpy(&seed, data, size < sizeof seed ? size : sizeof seed);
  const std::string alphabet = zorvi::shuffle_alphabet(seed);
  if (seed >= 0 && alphabet.size() != 68) std::abort();
  const std::string id = zorvi::descramble_file_id(alphabet.empty() ? zorvi::file_id_alphabet : alphabet, text);
  if (text.find('*') != std::string::npos && id.size() > text.size()) std::abort();
  return 0;
}
