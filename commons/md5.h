#pragma once
// MD5 (RFC 1321) and HMAC-MD5 (RFC 2104).
#include <cstdint>

namespace qel {
namespace utils {

struct md5_ctx {
  uint32_t state[4];
  uint64_t bit_count;
  unsigned char block[64];
};

void md5_init(md5_ctx* ctx);
void md5_update(md5_ctx* ctx, const void* data, unsigned len);
void md5_final(unsigned char digest[16], md5_ctx* ctx);

// Always true.
bool md5(const unsigned char* data, unsigned len, unsigned char digest[16]);
// Keys longer than 64 bytes are hashed first. Returns 16.
unsigned hmac_md5(const void* msg, unsigned msg_len, const void* key, unsigned key_len,
                  unsigned char digest[16]);

}  // namespace utils
}  // namespace qel
