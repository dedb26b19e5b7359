/*
 * Serves raw memory from a singly linked list of chunks, each a header followed directly by its
 * data. A request walks the list first-fit and appends a heap chunk at the tail when none
 * qualifies. Giving memory back only sets a chunk's used count to zero; heap chunks are freed by
 * the destructor alone.
 */
#include "commons/chunk_arena.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace qel {
namespace common {

struct Chunk_Arena::Chunk {
  Chunk* next;
  unsigned flags;  // bit 1: allocated by the arena
  unsigned capacity;
  unsigned used;
  char* data;
};

namespace {
constexpr unsigned kHeader = sizeof(Chunk_Arena::Chunk);
constexpr unsigned kOwnedFlag = 1;
}  // namespace

Chunk_Arena::Chunk_Arena(unsigned size, unsigned initial_size, void* initial_block) : chunk_size(size) {
  bool aligned = reinterpret_cast<uintptr_t>(initial_block) % alignof(Chunk) == 0;
  // A misaligned or too small block is ignored, and the list starts out empty.
  if (initial_block && aligned && initial_size > kHeader) {
    char* raw = static_cast<char*>(initial_block);
    first = new (raw) Chunk{nullptr, 0, initial_size - kHeader, 0, raw + kHeader};
  }
}

Chunk_Arena::~Chunk_Arena() {
  for (Chunk* c = first; c;) {
    // The link lives inside the block, so it is read before the block is freed.
    Chunk* next = c->next;
    if (c->flags & kOwnedFlag) std::free(c);
    c = next;
  }
}

void* Chunk_Arena::take(unsigned n, bool fresh_only) {
  Chunk* last = nullptr;
  for (Chunk* c = first; c; c = c->next) {
    last = c;
    // Both tests are strict: a chunk with 16 bytes left does not serve a request for 16.
    bool fits = fresh_only ? (c->used < 1 && c->capacity > n) : (c->capacity - c->used > n);
    if (fits) {
      void* piece = c->data + c->used;
      c->used += n;
      return piece;
    }
  }
  unsigned capacity = std::max(chunk_size, n);
  // Keeps capacity + kHeader from wrapping round to a far too small allocation.
  if (capacity > 0xFFFFFFFFu - kHeader) return nullptr;
  char* raw = static_cast<char*>(std::malloc(capacity + kHeader));
  if (!raw) return nullptr;
  Chunk* chunk = new (raw) Chunk{nullptr, kOwnedFlag, capacity, n, raw + kHeader};
  (last ? last->next : first) = chunk;
  return chunk->data;
}

void* Chunk_Arena::allocate(unsigned n) { return take(n, false); }
void* Chunk_Arena::allocate_fresh(unsigned n) { return take(n, true); }

void Chunk_Arena::release(void* p) {
  for (Chunk* c = first; c; c = c->next)
    if (c->data == p) c->used = 0;
}

void Chunk_Arena::reset() {
  for (Chunk* c = first; c; c = c->next) c->used = 0;
}

}  // namespace common
}  // namespace qel
