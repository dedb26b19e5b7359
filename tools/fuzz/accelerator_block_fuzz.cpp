// The accelerator's status block comes from another process: any 4096 bytes
// must give a status text, and the field writers must keep to their fields
// whatever text the registry holds.
#include "PlayCore/ffmpeg/net/accelerator_block.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ab = zorvi::accelerator_block;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t block[ab::size] = {};
  std::memcpy(block, data, size < ab::size ? size : ab::size);
  const std::string text = ab::status_text(block);
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) std::abort();

  // The input as a registry text written into the middle field of three.
  const std::string value(reinterpret_cast<const char*>(data), size);
  uint8_t fields[3 * ab::pac_domain_bytes];
  std::memset(fields, 0x5A, sizeof fields);
  ab::put_list(fields, ab::pac_domain_bytes, ab::pac_domain_bytes, value);
  std::u16string units(value.begin(), value.end());
  ab::put_utf16(fields, ab::pac_domain_bytes, ab::pac_domain_bytes, units);
  for (size_t i = 0; i < ab::pac_domain_bytes; ++i)
    if (fields[i] != 0x5A || fields[2 * ab::pac_domain_bytes + i] != 0x5A) std::abort();
  return 0;
}
