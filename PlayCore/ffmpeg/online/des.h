#pragma once
// Single DES (FIPS 46-3) in ECB mode, for the video service's request
// tokens. Blocks are 64-bit numbers whose most significant byte is the first
// byte on the wire.
#include <array>
#include <cstdint>

namespace zorvi {

// The sixteen 48-bit round keys.
using des_key_schedule = std::array<uint64_t, 16>;

// From the eight key bytes as they stand (parity bits not checked).
des_key_schedule des_set_key(const unsigned char key[8]);
uint64_t des_encrypt_block(const des_key_schedule& keys, uint64_t block);
uint64_t des_decrypt_block(const des_key_schedule& keys, uint64_t block);
// The sixteen rounds between the initial and final permutations, on the two
// halves of a permuted block (the halves are swapped at the end, as the
// standard's preoutput is).
uint64_t des_rounds(const des_key_schedule& keys, uint64_t permuted, bool decrypt);

// Encrypts len bytes (zero-padded to whole blocks) with the 8-character key
// into out, which must hold the padded length. The padded length, or -1 for a
// null pointer or len < 1.
int des_encrypt_ecb(const unsigned char* in, int len, unsigned char* out, const char* key);
// Decrypts whole blocks of len bytes (a short last block is padded with
// blanks first) into out, sized as for encryption. The number of pad bytes
// (0 for whole blocks), or -1 for a null pointer or len < 1.
int des_decrypt_ecb(const unsigned char* in, int len, unsigned char* out, const char* key);

}  // namespace zorvi
