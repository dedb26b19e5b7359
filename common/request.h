#pragma once
// Pack-numbered data requests and the ordered request list of a resource.
#include <cstdint>
#include <list>
#include <string>

namespace varnel {

class p2p_range_set;

namespace request_flags {
// The low 16 bits hold the urgency (see p2p_urgency_text).
constexpr uint32_t urgency_bits = 0xFFFF;
constexpr uint32_t time_offset = 0x10000;
constexpr uint32_t media_header = 0x40000;
constexpr uint32_t whole_data = 0x100000;
}  // namespace request_flags

struct p2p_request {
  uint64_t start = 0;  // inclusive offsets
  uint64_t end = 0;
  int64_t packnum = -1;  // -1: not assigned to a pack
  int64_t tag = 0;
  uint32_t flags = 0;  // request_flags
  // Tick counts (qpc_now); 0 or less: none.
  int64_t created = 0;
  int64_t expiry = 0;
  int64_t play = 0;
  // span[0] to span[2] is the request's time span; -1: unset.
  int64_t span[4] = {-1, -1, -1, -1};

  uint64_t length() const;
  // "packnum=N" "offset=S--E length=L".
  std::string short_text() const;
  // Urgency, flags, range, pack, time span, and the seconds from creation and
  // from `now` to the expiry and to the play time ("infinite" when none).
  std::string long_text(int64_t now) const;
};

// Same pack number and ranges that overlap or touch.
bool mergeable(const p2p_request& x, const p2p_request& y);

class p2p_request_list {
 public:
  enum insert_mode {
    merge_overlapping = 0,  // merged with the same pack's requests it overlaps
    merge_touching = 1,     // ... or touches
    append = 2,             // no merging
    prepend = 3,
  };

  explicit p2p_request_list(uint64_t size_bound = UINT64_MAX) : size_bound_(size_bound) {}

  uint64_t size_bound() const { return size_bound_; }
  const std::list<p2p_request>& requests() const { return requests_; }
  size_t size() const { return requests_.size(); }
  bool empty() const { return requests_.empty(); }
  void clear() { requests_.clear(); }

  // Refused (false) when end < start, start ≥ the size bound or the mode is
  // unknown. The merging modes widen the request over the ones they merge and
  // take each time and flag value it lacks from them, in list order; the
  // result goes to its place in (pack number, start) order.
  bool insert(const p2p_request& request, int mode);
  // True when every request was inserted.
  bool insert_all(const p2p_request_list& other, int mode);
  // Inserts the request (merging overlaps) in pieces of at most n units;
  // refused when n is 0.
  bool split(const p2p_request& request, uint64_t n);

  // Units from `position` to the end of the pack's request that holds it; 0
  // when none does.
  uint64_t remaining(int64_t packnum, uint64_t position) const;
  // Overlap of [start, end] with the pack's requests, summed.
  uint64_t covered(int64_t packnum, uint64_t start, uint64_t end) const;
  bool contains(int64_t packnum, uint64_t start, uint64_t end) const;
  uint64_t total_length() const;

  // Copies the requests (all without a pack number) whose whole range
  // `present` holds into `out`, merging touching ones; nothing when any
  // request has a pack number.
  bool collect_present(const p2p_range_set& present, p2p_request_list& out) const;
  // Copies the requests that `by` covers within their own pack into `out`,
  // merging touching ones.
  void collect_covered(const p2p_request_list& by, p2p_request_list& out) const;

  // Every request created `now` and expiring `seconds` later.
  void set_times(int64_t now, int64_t seconds);
  // Seconds from `now` to the first request's expiry (copied into `first`
  // when given); 100000000 when the list is empty or that request never
  // expires.
  int64_t seconds_to_first_expiry(int64_t now, p2p_request* first = nullptr) const;

  // Modes: 0 "total size=" line and long forms, 1 long forms, 2 "[short] "
  // each, 3 short forms one a line, 4 "count= size=" line, others the counts
  // alone. The prefix defaults to a tab (0, 1, 3), a blank (2) or nothing.
  std::string dump(int mode, int64_t now, const char* prefix = nullptr) const;
  // The visual bitmap of the pack's coverage over the size bound; empty when
  // the pack has no request.
  std::string visual_bitmap(int64_t packnum) const;

 private:
  uint64_t size_bound_;
  std::list<p2p_request> requests_;
};

}  // namespace varnel
