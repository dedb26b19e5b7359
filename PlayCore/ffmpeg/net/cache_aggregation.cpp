/*
 * Holds the cached part of one resource as a map of blocks, each either data or a hole, that
 * together cover the range from range_start to range_end. Downloads are merged in by
 * put_cache_block, and get_cache_block copies bytes out or blocks when its offset lies in a hole.
 * Storing data wakes nobody: complete_range must follow, with 0 or an error, to release the
 * waiting reads. check_cache_block finds the next hole to request. One lock guards the blocks, the
 * range and the pending reads, and the _locked helpers expect it to be held.
 */
#include "PlayCore/ffmpeg/net/cache_aggregation.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/net/net_log.h"

#include "commons/log_manager.h"
#include "commons/singleton.h"
#include "platform/files/regular_file.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zorvi {

namespace {

// Sizes for the "%d" fields of log lines.
int log_int(int64_t v) { return static_cast<int>(std::min<int64_t>(v, INT_MAX)); }

// A streambuf's readable bytes form one contiguous piece, so a plain pointer reaches all of them.
const char* readable(const buffer& b) { return boost::asio::buffer_cast<const char*>(b.data()); }

// A null block counts as not being data.
bool is_data(const cache_aggregation::block& b) { return b && b->get_id() == cache_aggregation::data_kind; }

// A wait slice: the abort flag is set without a wake-up and polled this often.
constexpr std::chrono::milliseconds abort_poll{10};

}  // namespace

// The map is keyed by each block's last offset, so lower_bound gives the first block ending at or
// after offset. With [0, 99] and [100, 299], offset 150 finds key 299, whose start 100 confirms
// it. A start beyond offset means that no block covers it.
cache_aggregation::block_map::iterator cache_aggregation::holder_locked(int64_t offset) {
  auto it = blocks.lower_bound(offset);
  if (it != blocks.end() && it->second->get_start() > offset) return blocks.end();
  return it;
}

// Both ends are inclusive. Without data the block holds no bytes, which is how holes are made. The
// callers here already hold the lock.
int cache_aggregation::insert_cache_block_i(int64_t start, int64_t end, const char* data, int length,
                                            uint32_t kind, block* out) {
  if (start > end) return err_out_of_range;
  auto b = std::make_shared<buffer>(start, end, kind);
  if (data && length > 0) {
    b->commit(boost::asio::buffer_copy(b->prepare(static_cast<size_t>(length)),
                                       boost::asio::buffer(data, static_cast<size_t>(length))));
  }
  if (out) *out = b;
  insert_block_locked(b);
  NET_LOG(qel::common::LM_DEBUG,
          "cache_aggregation::insert_cache_block_i #%d bst %u size %d [%" PRId64 ", %" PRId64 "]\n", id.load(), kind,
          length, start, end);
  return 0;
}

// Blocks that are invalid or cannot be merged are skipped, and the result is still 0; only an
// empty list is refused.
int cache_aggregation::put_cache_block(const block_list& list) {
  if (list.empty()) return err_refused;
  std::lock_guard<std::mutex> guard(lock);
  for (const block& b : list) {
    if (!is_data(b) || b->get_start() > b->get_end()) continue;
    if (merge_block(b) != 0) continue;
    NET_LOG(qel::common::LM_DEBUG, "buffer::put_cache_block #%d start %" PRId64 " end %" PRId64 " size %u\n", id.load(),
            b->get_start(), b->get_end(), static_cast<unsigned>(b->size()));
  }
  return 0;
}

// Puts b in place of the holes it covers, keeping the map free of gaps and overlaps. b is shared
// with the caller and may be trimmed here, so its start can differ afterwards.
int cache_aggregation::merge_block(block b) {
  if (!is_data(b) || b->get_start() < range_start || b->get_end() > range_end) return err_bad_argument;
  // Reads copy end - start + 1 bytes out of a data block: it must hold them.
  if (static_cast<uint64_t>(span_bytes(b->get_start(), b->get_end())) != b->size()) return err_bad_argument;
  // Both ends must fall inside existing blocks; what lies between them decides how the neighbours
  // are cut.
  auto first = holder_locked(b->get_start());
  auto last = holder_locked(b->get_end());
  if (first == blocks.end() || last == blocks.end()) return err_out_of_range;

  if (first == last) {
    if (is_data(first->second)) return 0;  // those bytes are here already
    // A hole [0, 999] receiving [100, 199] becomes hole [0, 99], the data, and hole [200, 999].
    // The old hole is erased first because its last offset, 999, is also the key of the remaining
    // hole or, when b reaches that far, of b itself.
    const int64_t hole_start = first->second->get_start();
    const int64_t hole_end = first->second->get_end();
    blocks.erase(first);
    if (hole_start < b->get_start()) insert_cache_block_i(hole_start, b->get_start() - 1, nullptr, 0, hole_kind, nullptr);
    if (b->get_end() < hole_end) insert_cache_block_i(b->get_end() + 1, hole_end, nullptr, 0, hole_kind, nullptr);
    insert_block_locked(b);
    return 0;
  }

  // b spans several blocks. Its front: bytes already cached stay; a hole
  // keeps the part before b.
  block_map::iterator first_removed;
  if (is_data(first->second)) {
    // With data [0, 99] and b [50, 299], the overlap is 50 bytes: b drops them and starts at 100,
    // and the existing block stays.
    const int64_t overlap = first->second->get_end() - b->get_start() + 1;
    b->consume(static_cast<int>(overlap));
    b->set_start(first->second->get_end() + 1);
    first_removed = std::next(first);
  } else {
    const int64_t hole_start = first->second->get_start();
    // The shortened hole gets a smaller key than first, so it lies outside the range erased below,
    // and inserting into a map leaves the iterators valid.
    if (hole_start < b->get_start()) insert_cache_block_i(hole_start, b->get_start() - 1, nullptr, 0, hole_kind, nullptr);
    first_removed = first;
  }
  // Its back: a block that ends with b goes; one that reaches past b loses
  // its overlapped front.
  block_map::iterator first_kept;
  if (last->second->get_end() == b->get_end()) {
    first_kept = std::next(last);
  } else {
    // With b ending at 299 and a last block [200, 399], 100 bytes overlap and the block becomes
    // [300, 399]. Its start can change in place because the key is its end.
    const int64_t overlap = b->get_end() - last->second->get_start() + 1;
    if (is_data(last->second)) last->second->consume(static_cast<int>(overlap));
    last->second->set_start(b->get_end() + 1);
    first_kept = last;
  }
  // Whatever lay wholly between the two ends goes, cached data included, as b carries those bytes
  // too.
  blocks.erase(first_removed, first_kept);
  insert_block_locked(b);
  return 0;
}

// Copies across neighbouring data blocks and stops at the first hole, so it may return less than
// size, or 0 when offset itself is in a hole. The caller must have checked that a block holds
// offset.
int cache_aggregation::copy_cached_locked(int64_t offset, unsigned char* destination, int size) {
  int got = 0;
  int64_t position = offset;
  for (auto it = blocks.lower_bound(offset); it != blocks.end() && got < size && is_data(it->second); ++it) {
    const buffer& b = *it->second;
    // For offset 50 and size 100 over [0, 99] and [100, 199], the first step copies 50 bytes and
    // moves position to 100, the second copies the other 50.
    const int64_t n = std::min<int64_t>(size - got, b.get_end() - position + 1);
    std::memcpy(destination + got, readable(b) + (position - b.get_start()), static_cast<size_t>(n));
    got += static_cast<int>(n);
    position += n;
  }
  return got;
}

// Reads blocked at the same offset share one entry, and waiters counts them. A list is used
// because each blocked read keeps its iterator while others come and go.
std::list<cache_aggregation::pending_read>::iterator cache_aggregation::pending_at_locked(int64_t offset) {
  auto it = std::find_if(pending.begin(), pending.end(), [&](const pending_read& p) { return p.offset == offset; });
  if (it == pending.end()) it = pending.insert(pending.end(), pending_read{offset});
  ++it->waiters;
  return it;
}

// The last reader to leave removes the entry. An iterator equal to end() means the read never
// waited, so the call does nothing.
void cache_aggregation::leave_pending_locked(std::list<pending_read>::iterator& it) {
  if (it == pending.end()) return;
  if (--it->waiters == 0) pending.erase(it);
  it = pending.end();
}

// Returns 1 with *got bytes, possibly fewer than size, as soon as the first byte is there. It
// returns 0 with no bytes for a size of 0 or less or after an abort, and a negative error
// otherwise.
int cache_aggregation::get_cache_block(int64_t offset, unsigned char* destination, int size, int* got) {
  if (!destination || !got) return err_out_of_range;
  *got = 0;
  std::unique_lock<std::mutex> guard(lock);
  if (offset < range_start || offset > range_end) return err_out_of_range;
  if (size <= 0) return 0;
  auto waiting = pending.end();
  int result = 0;
  for (;;) {
    // Checked again on each round: the lock is released while waiting, so the range or the blocks
    // may have changed.
    if (blocks.empty() || holder_locked(offset) == blocks.end()) {
      result = err_out_of_range;
      break;
    }
    *got = copy_cached_locked(offset, destination, size);
    NET_LOG(qel::common::LM_DEBUG,
            "cache_aggregation::get_cache_block #%d off %" PRId64 " size %d bytes_got %d range [%" PRId64 ", %" PRId64
            "]\n",
            id.load(), offset, size, *got, offset, offset + *got - 1);
    if (*got > 0) {
      result = 1;
      break;
    }
    if (waiting == pending.end()) waiting = pending_at_locked(offset);
    // Taken while the lock is held, so a wake-up that arrives before the wait begins still shows
    // as a changed count.
    const uint64_t seen = waiting->wakes;
    NET_LOG(qel::common::LM_INFO, "get_cache_block blocked #%d %" PRId64 "!!!\n", id.load(), offset);
    while (waiting->wakes == seen && abort.load() == 0) woken.wait_for(guard, abort_poll);
    // An abort without a wake-up gives 0 and not a stale result. A wake-up with 0 goes round again
    // to copy, and waits once more if the bytes are still missing.
    const int wake_result = waiting->wakes != seen ? waiting->result : 0;
    if (wake_result < 0 || abort.load() != 0) {
      result = wake_result;
      break;
    }
  }
  leave_pending_locked(waiting);
  return result;
}

// Reports that the download of [a, b], both inclusive, has finished or failed. Returns 1 when at
// least one pending read was woken.
int cache_aggregation::complete_range(int64_t a, int64_t b, int error) {
  if (a > b) return err_refused;
  std::lock_guard<std::mutex> guard(lock);
  bool woke = false;
  for (pending_read& p : pending) {
    if (p.offset < a || p.offset > b) continue;
    // The first absorbed_failures errors leave the read blocked: with a limit of 2, the third
    // error would be the one it gets. The count lasts as long as the entry has waiters.
    if (error != 0 && p.failures < absorbed_failures) {
      ++p.failures;  // the download is retried
      continue;
    }
    ++p.wakes;
    p.result = error;
    woke = true;
  }
  // Reads at different offsets share one condition variable, so all are notified and each checks
  // its own wake count.
  if (woke) woken.notify_all();
  return woke ? 1 : 0;
}

// Sets *next to the first missing offset at or after offset, or to just past the cached data when
// nothing is missing, and puts at most one range to download into requests[0].
int cache_aggregation::check_cache_block(int64_t offset, std::vector<block_list>& requests, int64_t* next) {
  requests.resize(3);
  std::lock_guard<std::mutex> guard(lock);
  // A known complete stretch from complete_from to the end saves the walk. It counts only while
  // complete_end still lies just past range_end.
  if (complete_end == offset_after(range_end) && complete_from != -1 && offset >= complete_from) {
    *next = complete_end;
    return 0;
  }
  *next = offset;
  if (offset < range_start || offset > range_end) return err_out_of_range;
  auto it = holder_locked(offset);
  if (it == blocks.end()) return err_out_of_range;

  int64_t position = offset;
  int64_t total = 0;
  bool missing = false;
  int64_t run_start = 0;
  int64_t run_end = 0;
  for (; it != blocks.end(); ++it) {
    const buffer& b = *it->second;
    if (is_data(it->second)) {
      if (missing) break;
      *next = offset_after(b.get_end());
    } else {
      // position and not the hole's start: bytes before the asked offset are not requested.
      if (!missing) *next = run_start = position;
      missing = true;
      // Adjoining holes are joined. From offset 50 over data [0, 99], holes [100, 299] and [300,
      // 399] and data [400, 499], the run becomes [100, 399].
      run_end = b.get_end();
    }
    const int64_t span = span_bytes(position, b.get_end());
    total = span > open_range_end - total ? open_range_end : total + span;  // a hole to the open end saturates
    NET_LOG(qel::common::LM_DEBUG,
            "cache_aggregation::check_cache_block #%d off %" PRId64 " got %d bst %u range [%" PRId64 ", %" PRId64 "]\n",
            id.load(), offset, log_int(total), b.get_id(), position, b.get_end());
    position = offset_after(b.get_end());
  }
  if (missing) {
    // While a download is running only *next is reported, and no second request is made.
    if (!downloading()) {
      // A run that reaches the last block is requested with end -1, so it carries no fixed end;
      // one stopped by data ends just before that data.
      const int64_t request_end = it == blocks.end() ? -1 : run_end;
      requests[0].push_back(std::make_shared<buffer>(run_start, request_end, hole_kind));
      NET_LOG(qel::common::LM_DEBUG,
              "cache_aggregation::check_cache_block #%d off %" PRId64 " bytes %d schedule range st %d [%" PRId64
              ", %" PRId64 "]\n",
              id.load(), offset, log_int(span_bytes(position, range_end)), st.load(), run_start, range_end);
    }
  } else {
    // The walk met no hole up to the last block, so later calls from this offset on can take the
    // short way above.
    complete_end = offset_after(range_end);
    if (complete_from == -1 || offset < complete_from) complete_from = offset;
  }
  return 0;
}

// Moves the end of the range, cutting or extending the blocks to fit. An end before range_start is
// ignored.
void cache_aggregation::max_offset(int64_t new_end) {
  std::lock_guard<std::mutex> guard(lock);
  // An unchanged open end still goes through, so that an empty map gets its first hole.
  if (new_end == range_end && new_end != open_range_end) return;
  if (new_end < range_start) return;
  NET_LOG(qel::common::LM_INFO, "cache_aggregation::max_offset #%d %" PRId64 " -> %" PRId64 "\n", id.load(), range_end,
          new_end);
  range_end = new_end;
  if (blocks.empty()) {
    insert_cache_block_i(range_start, new_end, nullptr, 0, hole_kind, nullptr);
    return;
  }
  // Blocks wholly past the new end go; the block holding it ends there.
  while (!blocks.empty() && std::prev(blocks.end())->second->get_start() > new_end) blocks.erase(std::prev(blocks.end()));
  if (blocks.empty()) {
    insert_cache_block_i(range_start, new_end, nullptr, 0, hole_kind, nullptr);
    return;
  }
  auto last = std::prev(blocks.end());
  block b = last->second;
  if (b->get_end() == new_end) return;
  if (is_data(b) && b->get_end() < new_end) {
    // Data cannot grow: the bytes after it are a new hole.
    insert_cache_block_i(b->get_end() + 1, new_end, nullptr, 0, hole_kind, nullptr);
    return;
  }
  // The key is the block's end, so the block leaves the map before its end changes and is inserted
  // again under the new one.
  blocks.erase(last);
  // The tail is taken only to be thrown away: data [0, 199] cut at 149 keeps its first 150 bytes.
  // A hole has no bytes, so setting its end is enough.
  if (is_data(b)) buffer::take_tail(*b, static_cast<unsigned>(span_bytes(b->get_start(), new_end)));
  b->set_end(new_end);
  insert_block_locked(b);
}

// A complete_from of -1 means no stretch is known to be complete. This must run whenever cached
// data is dropped, or check_cache_block would report it as still there.
void cache_aggregation::clear_complete_markers_locked() {
  complete_from = -1;
  complete_end = 0;
}

// Goes back to one hole over the whole range. Pending reads are not woken; they stay blocked until
// complete_range or an abort.
void cache_aggregation::reset_locked() {
  blocks.clear();
  insert_cache_block_i(range_start, range_end, nullptr, 0, hole_kind, nullptr);
  clear_complete_markers_locked();
}

// Changes only the number. The blocks keep their old layout until reset() lays a new hole from
// this start.
void cache_aggregation::set_range_start(int64_t start) {
  std::lock_guard<std::mutex> guard(lock);
  range_start = start;
}

int64_t cache_aggregation::get_range_end() {
  std::lock_guard<std::mutex> guard(lock);
  return range_end;
}

int cache_aggregation::reset() {
  std::lock_guard<std::mutex> guard(lock);
  reset_locked();
  return 0;
}

// Turns data into holes block by block, always whole: offset 50 in [0, 99] also drops bytes 0 to
// 49.
int cache_aggregation::release_from(int64_t offset, int size) {
  std::lock_guard<std::mutex> guard(lock);
  if (offset < range_start || offset > range_end) return err_out_of_range;
  if (size < 1) return err_bad_argument;
  auto it = holder_locked(offset);
  if (it == blocks.end()) return err_out_of_range;
  clear_complete_markers_locked();
  int64_t left = size;
  for (; left >= 1 && it != blocks.end(); ++it) {
    block& b = it->second;
    left -= std::min<int64_t>(left, span_bytes(b->get_start(), b->get_end()));
    // The new hole keeps the same end, so it can replace the data under the same key.
    if (is_data(b)) b = std::make_shared<buffer>(b->get_start(), b->get_end(), hole_kind);
  }
  return 0;
}

// Frees the blocks that end before offset and returns the bytes freed. For offset 250, data [0,
// 99] and [100, 199] become the hole [0, 199] and 200 is returned, while [200, 299] stays whole.
int64_t cache_aggregation::release_before(int64_t offset) {
  std::lock_guard<std::mutex> guard(lock);
  int64_t freed = 0;
  for (auto it = blocks.begin(); it != blocks.end() && it->first < offset; ++it) {
    block& b = it->second;
    if (is_data(b)) {
      freed += static_cast<int64_t>(b->size());
      b = std::make_shared<buffer>(b->get_start(), b->get_end(), hole_kind);
    }
    // One hole for the run: the map stays small however long the play.
    if (it == blocks.begin()) continue;
    auto before = std::prev(it);
    if (!is_data(before->second) && before->second->get_end() + 1 == b->get_start()) {
      // The later hole takes over the earlier one's start, which leaves its key unchanged; erasing
      // the earlier entry does not disturb the iterator.
      b->set_start(before->second->get_start());
      blocks.erase(before);
    }
  }
  if (freed > 0) clear_complete_markers_locked();
  return freed;
}

// Counts the bytes readable from offset without waiting, 0 when it lies in a hole, capped at
// INT_MAX.
int cache_aggregation::get_continuous_size(int64_t offset, int* out) {
  *out = 0;
  std::lock_guard<std::mutex> guard(lock);
  if (offset < range_start || offset > range_end) return err_out_of_range;
  auto it = holder_locked(offset);
  if (it == blocks.end()) return err_out_of_range;
  int64_t total = 0;
  int64_t position = offset;
  for (; it != blocks.end() && is_data(it->second); ++it) {
    total += span_bytes(position, it->second->get_end());
    position = offset_after(it->second->get_end());
  }
  *out = log_int(total);
  return 0;
}

int64_t cache_aggregation::cached_bytes() {
  std::lock_guard<std::mutex> guard(lock);
  int64_t total = 0;
  for (const auto& entry : blocks)
    if (is_data(entry.second)) total += static_cast<int64_t>(entry.second->size());
  return total;
}

void cache_aggregation::set_dump_path(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock);
  dump_path = path;
}

std::string cache_aggregation::get_dump_path() {
  std::lock_guard<std::mutex> guard(lock);
  return dump_path;
}

// Writes the data from the first block up to the first hole, so the file has no gaps. If the front
// has been released, the file is empty and the result is still 0. The lock is held throughout, so
// reads and merges wait.
int cache_aggregation::dump_to_file() {
  std::lock_guard<std::mutex> guard(lock);
  if (dump_path.empty()) return dump_failed;
  const int fd = platform::open_regular_file(dump_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (!file) {
    // Once fdopen succeeds, fclose closes the descriptor too; only a failed fdopen leaves it to be
    // closed here.
    if (fd >= 0) ::close(fd);
    return dump_failed;
  }
  bool written = true;
  for (const auto& entry : blocks) {
    const block& b = entry.second;
    if (!is_data(b) || b->get_start() > b->get_end()) break;
    written = written && std::fwrite(readable(*b), 1, b->size(), file) == b->size();
  }
  // Buffered bytes may reach the file only now, so a failed close counts as a failed write.
  if (std::fclose(file) != 0) written = false;
  return written ? 0 : dump_failed;
}

int cache_aggregation::dump(std::ostream& out) {
  std::lock_guard<std::mutex> guard(lock);
  out << "seg " << id.load() << " [" << range_start << ", " << range_end << "]" << " st " << st.load() << "\n";
  struct run {
    int64_t start, end;
    // Wider than the block's unsigned id, so that -1 can mark the placeholder printed for an empty
    // map.
    int64_t kind;
  };
  std::vector<run> runs;
  for (const auto& entry : blocks) {
    const buffer& b = *entry.second;
    // Neighbours of the same kind print as one run: holes [0, 99] and [100, 199] show as 0-199.
    if (!runs.empty() && runs.back().kind == b.get_id() && b.get_start() == offset_after(runs.back().end))
      runs.back().end = b.get_end();
    else
      runs.push_back({b.get_start(), b.get_end(), b.get_id()});
  }
  if (runs.empty()) runs.push_back({-1, -1, -1});
  for (size_t i = 0; i < runs.size(); ++i) {
    out << runs[i].start << "-" << runs[i].end << "/" << runs[i].kind << " ";
    if (i % 3 == 2) out << "\n";
  }
  out << "\n";
  return 0;
}

}  // namespace zorvi
