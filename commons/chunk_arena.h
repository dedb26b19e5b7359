#pragma once
// A list of memory chunks handing out pieces of raw memory; pieces go back
// only as whole chunks (release) or all at once (reset).
namespace qel {
namespace common {

class Chunk_Arena {
 public:
  // A caller block larger than a chunk header becomes the first chunk and is
  // never freed by the arena.
  explicit Chunk_Arena(unsigned chunk_size, unsigned initial_size = 0, void* initial_block = nullptr);
  Chunk_Arena(const Chunk_Arena&) = delete;
  Chunk_Arena& operator=(const Chunk_Arena&) = delete;
  ~Chunk_Arena();

  // From the first chunk with more than n bytes left, else from a new chunk;
  // null when that allocation fails.
  void* allocate(unsigned n);
  // Only from an unused chunk with more than n bytes, else from a new one.
  void* allocate_fresh(unsigned n);
  // Marks the chunk whose data begins at p as unused.
  void release(void* p);
  void reset();

  struct Chunk;

 private:
  void* take(unsigned n, bool fresh_only);

  unsigned chunk_size;
  Chunk* first = nullptr;
};

}  // namespace common
}  // namespace qel
