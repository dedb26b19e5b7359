#pragma once
// The block cache of one media segment: an interval map over the segment's
// wanted byte range whose blocks either hold downloaded bytes (data) or mark
// them missing (holes). Downloads merge their bytes in; the demuxer reads
// from it, blocking until a download fills the offset it waits for, fails for
// good, or the owner aborts; the source asks it which run to fetch next.
//
// Threads: download handlers merge and complete ranges, the demuxer reads,
// the source's timer checks. One lock guards the map and the bookkeeping; a
// blocked reader waits on the condition, never holding the lock.
#include "PlayCore/ffmpeg/net/buffer.h"
#include "PlayCore/ffmpeg/net/offset_math.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace zorvi {

class cache_aggregation {
 public:
  using block = std::shared_ptr<buffer>;
  using block_list = std::list<block>;

  // Block kinds, kept in the buffer's id.
  static constexpr uint32_t hole_kind = 0;
  static constexpr uint32_t data_kind = 1;
  // A download that fails this often for the offset a reader waits at is
  // retried silently; the next failure reaches the reader.
  static constexpr int absorbed_failures = 5;

  cache_aggregation() = default;
  cache_aggregation(const cache_aggregation&) = delete;
  cache_aggregation& operator=(const cache_aggregation&) = delete;

  // Merges every data block of the list (null, non-data and start > end
  // elements are skipped). -1 for an empty list, else 0.
  int put_cache_block(const block_list& blocks);

  // Copies up to size bytes cached from offset on into destination: 1 with
  // their number in *got. With nothing cached there it waits for a completed
  // download over the offset: a failed one returns its (negative) error, an
  // abort returns 0. -34 for a null destination, an offset outside the range
  // or without a covering block; 0 for size 0.
  int get_cache_block(int64_t offset, unsigned char* destination, int size, int* got);

  // *next := the first offset at or after offset that is not cached (range
  // end + 1 when all is). Unless a download is in flight, appends a request
  // for the first missing run to requests[0] (end -1 when it runs to the end
  // of the map); requests is sized to 3. 0, or -34 for an offset outside the
  // range.
  int check_cache_block(int64_t offset, std::vector<block_list>& requests, int64_t* next);

  // A download of [a, b] finished (error 0) or failed. Wakes the readers
  // blocked inside it; failures are absorbed as described above. 1 when it
  // woke a reader, 0 otherwise, -1 when a > b.
  int complete_range(int64_t a, int64_t b, int error);

  // The segment's size became known: the range ends at new_end.
  void max_offset(int64_t new_end);
  // The wanted range starts at start (before the first hole is laid).
  void set_range_start(int64_t start);
  int64_t get_range_end();
  // One hole over the whole range; the complete markers are cleared. 0.
  int reset();
  // Turns the data blocks from the one holding offset on back into holes,
  // whole blocks, until size bytes are covered. 0, -34 for an offset outside
  // the range, -22 for size < 1.
  int release_from(int64_t offset, int size);
  // Turns the data blocks that end before offset back into holes: what a
  // reader has left behind. The bytes freed.
  int64_t release_before(int64_t offset);
  // *out := the bytes cached contiguously from offset. 0, or -34 (*out 0).
  int get_continuous_size(int64_t offset, int* out);
  int64_t cached_bytes();

  void set_dump_path(const std::string& path);
  std::string get_dump_path();
  // Writes the cached prefix of the segment into the dump file. 0, or
  // dump_failed without a dump path or when the file cannot be written.
  static constexpr int dump_failed = -23;
  int dump_to_file();
  // Status text: the range, then the blocks as runs "start-end/kind". 0.
  int dump(std::ostream& out);

  // Whether the owner runs a download into this cache (st): while one is in
  // flight, checks schedule no other.
  enum download_state : int { no_download = 0, download_in_flight = 1 };
  bool downloading() const { return st.load() != no_download; }
  void set_downloading(bool running) { st = running ? download_in_flight : no_download; }

  // Set by the owner at any time.
  std::atomic<int> id{-1};           // segment number, "#%d" in the log
  std::atomic<int> st{no_download};  // a download_state; the dump and the log print it
  std::atomic<int> abort{0};         // non-zero: blocked reads return

 private:
  // A reader blocked at an offset. `wakes` counts the completions that
  // released it, so that every reader waiting there sees each one.
  struct pending_read {
    int64_t offset;
    int failures = 0;
    int waiters = 0;
    uint64_t wakes = 0;
    int result = 0;
  };
  using block_map = std::map<int64_t, block>;  // keyed by each block's end offset

  // The block holding offset, or end().
  block_map::iterator holder_locked(int64_t offset);
  int insert_cache_block_i(int64_t start, int64_t end, const char* data, int length, uint32_t kind,
                           block* out);
  int merge_block(block b);
  void insert_block_locked(const block& b) { blocks[b->get_end()] = b; }
  int copy_cached_locked(int64_t offset, unsigned char* destination, int size);
  void reset_locked();
  void clear_complete_markers_locked();
  std::list<pending_read>::iterator pending_at_locked(int64_t offset);
  void leave_pending_locked(std::list<pending_read>::iterator& pending);

  std::mutex lock;
  std::condition_variable woken;
  block_map blocks;
  int64_t range_end = open_range_end;
  int64_t range_start = 0;
  int64_t complete_from = -1;
  int64_t complete_end = 0;
  std::list<pending_read> pending;
  std::string dump_path;
};

}  // namespace zorvi
