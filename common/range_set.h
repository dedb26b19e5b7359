#pragma once
// The set of byte or pack ranges a peer holds, over a space of `size_bound`
// positions (0 to size_bound − 1). Ranges are inclusive, kept sorted by
// start, never overlapping and never adjacent, so each position has at most
// one range and adding the neighbour of a range grows it.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace varnel {

class p2p_range_set {
 public:
  explicit p2p_range_set(uint64_t size_bound = 0) : size_bound_(size_bound) {}

  uint64_t size_bound() const { return size_bound_; }
  void set_size_bound(uint64_t size_bound) { size_bound_ = size_bound; }
  // Start → end of every range, in order.
  const std::map<uint64_t, uint64_t>& ranges() const { return ranges_; }
  bool empty() const { return ranges_.empty(); }
  void clear() { ranges_.clear(); }

  // Refused (false) when end < start or start ≥ the size bound; the end is
  // clipped to the bound. Ranges the new one overlaps or touches merge into it.
  bool add(uint64_t start, uint64_t end);
  // Number of units removed; 0 when refused (as for add). A range holding the
  // removed one is split in two.
  uint64_t remove(uint64_t start, uint64_t end);
  // Removes each range of `other` in turn.
  void remove_all(const p2p_range_set& other);
  // Adds the parts of `other`'s ranges that lie in [start, end]; true when
  // any add succeeded.
  bool add_within(const p2p_range_set& other, uint64_t start, uint64_t end);

  // Units of [start, end] held.
  uint64_t covered(uint64_t start, uint64_t end) const;
  // Every unit of [start, end] held (true for an empty range).
  bool contains(uint64_t start, uint64_t end) const;
  // Some range ends after `position`.
  bool ends_beyond(uint64_t position) const;
  // The lowest range; false when the set is empty.
  bool first_range(uint64_t& start, uint64_t& end) const;
  // Held units from `position` to the end of its range (forward) or from the
  // start of its range (backward), both counting `position`; 0 when it is
  // not held.
  uint64_t run_length(uint64_t position, bool forward) const;
  // The first position at or after `position` that is not held (forward; the
  // size bound when held up to the end), or the last at or before it
  // (backward, `position` clipped to the space; UINT64_MAX when held down to
  // 0). 0 when the space is empty.
  uint64_t next_gap(uint64_t position, bool forward) const;
  // With [s, e] the range holding `a` and b ≥ a: max(e, b) − a + 1; else 0.
  uint64_t extent(uint64_t a, uint64_t b) const;

  // 1000 marks of the space's coverage; empty for an empty set.
  std::string visual_bitmap() const;

 private:
  // The range holding `position`, or end().
  std::map<uint64_t, uint64_t>::const_iterator find(uint64_t position) const;

  uint64_t size_bound_;
  std::map<uint64_t, uint64_t> ranges_;
};

// "visual bitmap : block_size=" b, then one mark per thousandth of the space:
// "-" nothing held, the last digit of the block's number when at least b
// units are held, "+" otherwise; a blank after every 20 marks, a line feed
// after every 100. `covered` gives the units held in an inclusive range.
std::string draw_visual_bitmap(uint64_t size_bound, const std::function<uint64_t(uint64_t, uint64_t)>& covered);

}  // namespace varnel
