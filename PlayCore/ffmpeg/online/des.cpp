// DES as FIPS 46-3 gives it: tables with bit 1 as the most significant bit,
// applied bit by bit. Clarity over speed: a request token is a few blocks.
#include "PlayCore/ffmpeg/online/des.h"

#include "PlayCore/ffmpeg/core/engine_errors.h"

#include <cstdint>

namespace zorvi {

namespace {

const uint8_t initial_permutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,  //
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,  //
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,  //
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7,
};

// The inverse of initial_permutation: that one moves bit 58 to place 1, and entry 58 here moves
// bit 1 back to place 58.
const uint8_t final_permutation[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,  //
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,  //
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,  //
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25,
};

// E: the 32-bit half expanded to 48 bits.
const uint8_t expansion[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,  //
    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,  //
    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1,
};

// P: applied to the S-box outputs.
const uint8_t round_permutation[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,  //
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25,
};

// PC-1: the 56 key bits without the parity bits.
const uint8_t permuted_choice_1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,  //
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,  //
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,  //
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4,
};

// PC-2: 48 of the 56 shifted key bits form a round key.
const uint8_t permuted_choice_2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,  //
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,   //
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,  //
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};

// The shifts add up to 28, the width of a key half, so after sixteen rounds both halves are back
// where they started.
const uint8_t left_shifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// S1 to S8, each four rows of sixteen.
const uint8_t s_boxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  //
     0,  15, 7,  4, 14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3, 8,  //
     4,  1,  14, 8, 13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5, 0,  //
     15, 12, 8,  2, 4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6, 13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10,  //
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0, 1,  10, 6,  9, 11, 5,   //
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,  9,  3, 2,  15,  //
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6, 7,  12, 0,  5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  //
     13, 7,  0,  9,  3, 4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  //
     13, 6,  4,  9,  8, 15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,  //
     1,  10, 13, 0,  6, 9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3, 0,  6,  9,  10, 1,  2, 8, 5,  11, 12, 4,  15,  //
     13, 8,  11, 5, 6,  15, 0,  3,  4,  7, 2, 12, 1,  10, 14, 9,   //
     10, 6,  9,  0, 12, 11, 7,  13, 15, 1, 3, 14, 5,  2,  8,  4,   //
     3,  15, 0,  6, 10, 1,  13, 8,  9,  4, 5, 11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,   //
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9, 8,  6,   //
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3, 0,  14,  //
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4, 5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,  //
     10, 15, 4,  2,  7, 12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,   //
     9,  14, 15, 5,  2, 8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,   //
     4,  3,  2,  12, 9, 5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9, 7,  5,  10, 6, 1,  //
     13, 0,  11, 7,  4,  9, 1,  10, 14, 3,  5, 12, 2,  15, 8, 6,  //
     1,  4,  11, 13, 12, 3, 7,  14, 10, 15, 6, 8,  0,  5,  9, 2,  //
     6,  11, 13, 8,  1,  4, 10, 7,  9,  5,  0, 15, 14, 2,  3, 12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  //
     1,  15, 13, 8, 10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  //
     7,  11, 4,  1, 9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,  //
     2,  1,  14, 7, 4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11},
};

// Output bit i (1 = most significant of `count`) is input bit table[i] of a
// `width`-bit input, numbered the same way.
uint64_t permute(uint64_t input, int width, const uint8_t* table, int count) {
  uint64_t output = 0;
  // Table entries count from 1 at the top, so width minus the entry is the right shift that brings
  // the bit to the bottom: entry 58 of a 64-bit input shifts by 6. Entries must lie between 1 and
  // width, and a wrong width silently picks other bits.
  for (int i = 0; i < count; ++i) output = output << 1 | (input >> (width - table[i]) & 1);
  return output;
}

// half must fit in 28 bits. The mask drops what the left shift pushes above them, after the right
// shift has brought those same bits round to the bottom.
uint32_t rotate_left_28(uint32_t half, int n) { return (half << n | half >> (28 - n)) & 0x0FFFFFFF; }

// f(R, K): expand, mix in the round key, substitute, permute.
uint32_t cipher_function(uint32_t right, uint64_t round_key) {
  const uint64_t mixed = permute(right, 32, expansion, 48) ^ round_key;
  uint32_t substituted = 0;
  for (int box = 0; box < 8; ++box) {
    // The first box takes the top six of the 48 bits (shift 42), the last box the bottom six
    // (shift 0).
    const unsigned six = mixed >> (42 - 6 * box) & 0x3F;
    // The outer two bits choose the row and the inner four the column. For six = 100110 in binary,
    // the row is 2 and the column 3, so entry 35 is read, which in the first box is 8.
    const unsigned row = (six >> 4 & 2) | (six & 1);
    const unsigned column = six >> 1 & 0xF;
    substituted = substituted << 4 | s_boxes[box][row * 16 + column];
  }
  return static_cast<uint32_t>(permute(substituted, 32, round_permutation, 32));
}

// Big-endian whatever the machine's byte order: bytes[0] ends up in the top eight bits, where the
// tables expect bit 1.
uint64_t load_block(const unsigned char* bytes) {
  uint64_t block = 0;
  for (int i = 0; i < 8; ++i) block = block << 8 | bytes[i];
  return block;
}

// Mirror of load_block: the lowest byte is written last in the array and the block shifted down
// for the next one.
void store_block(uint64_t block, unsigned char* bytes) {
  for (int i = 7; i >= 0; --i, block >>= 8) bytes[i] = static_cast<unsigned char>(block);
}

// Runs `crypt` over the blocks of in, the missing tail of the last one filled
// with `pad`. The padded length, or -1.
template <class Crypt>
int crypt_ecb(const unsigned char* in, int len, unsigned char* out, const char* key, unsigned char pad,
              Crypt crypt) {
  // Checked before des_set_key reads the key, which must have eight readable bytes; no terminator
  // is looked for.
  if (!in || !out || !key || len < 1) return err_refused;
  const des_key_schedule keys = des_set_key(reinterpret_cast<const unsigned char*>(key));
  // Rounds up to whole blocks: 20 bytes make 3 blocks, so 24 bytes are written to out and 24 is
  // returned.
  const int blocks = len / 8 + (len % 8 ? 1 : 0);
  for (int b = 0; b < blocks; ++b) {
    // Each block is gathered here in full before its output is stored, so in and out may be the
    // same buffer, provided it has room for the padded length.
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = 8 * b + i < len ? in[8 * b + i] : pad;
    store_block(crypt(keys, load_block(bytes)), out + 8 * b);
  }
  return 8 * blocks;
}

}  // namespace

// Splits the 56 chosen key bits into two 28-bit halves that rotate separately. The rotations
// accumulate from round to round, so the keys have to be derived in order, even though decryption
// later reads them backwards.
des_key_schedule des_set_key(const unsigned char key[8]) {
  const uint64_t chosen = permute(load_block(key), 64, permuted_choice_1, 56);
  uint32_t c = static_cast<uint32_t>(chosen >> 28);
  uint32_t d = static_cast<uint32_t>(chosen & 0x0FFFFFFF);
  des_key_schedule keys{};
  for (int round = 0; round < 16; ++round) {
    c = rotate_left_28(c, left_shifts[round]);
    d = rotate_left_28(d, left_shifts[round]);
    // Rejoins the halves into 56 bits, c on top, which is the numbering permuted_choice_2 refers
    // to.
    keys[round] = permute(static_cast<uint64_t>(c) << 28 | d, 56, permuted_choice_2, 48);
  }
  return keys;
}

// Each round only XORs one half with a function of the other, so running the same rounds with the
// keys in reverse order undoes them. cipher_function itself never needs an inverse.
uint64_t des_rounds(const des_key_schedule& keys, uint64_t permuted, bool decrypt) {
  uint32_t left = static_cast<uint32_t>(permuted >> 32);
  uint32_t right = static_cast<uint32_t>(permuted);
  for (int round = 0; round < 16; ++round) {
    const uint32_t next = left ^ cipher_function(right, keys[decrypt ? 15 - round : round]);
    left = right;
    right = next;
  }
  // right goes on top, undoing the swap of the last round. Without this, decryption could not
  // reuse the same loop.
  return static_cast<uint64_t>(right) << 32 | left;
}

uint64_t des_encrypt_block(const des_key_schedule& keys, uint64_t block) {
  return permute(des_rounds(keys, permute(block, 64, initial_permutation, 64), false), 64, final_permutation, 64);
}

// Its initial permutation cancels the final permutation of des_encrypt_block, which hands
// des_rounds exactly the halves that encryption ended with.
uint64_t des_decrypt_block(const des_key_schedule& keys, uint64_t block) {
  return permute(des_rounds(keys, permute(block, 64, initial_permutation, 64), true), 64, final_permutation, 64);
}

int des_encrypt_ecb(const unsigned char* in, int len, unsigned char* out, const char* key) {
  return crypt_ecb(in, len, out, key, 0, des_encrypt_block);
}

// For 20 bytes in, crypt_ecb writes 24 and the result is 4; for 24 bytes it is 0. Zeros that
// des_encrypt_ecb added stay in the output, as this result counts only the blanks added here.
int des_decrypt_ecb(const unsigned char* in, int len, unsigned char* out, const char* key) {
  const int padded = crypt_ecb(in, len, out, key, ' ', des_decrypt_block);
  return padded < 0 ? err_refused : padded - len;
}

}  // namespace zorvi
