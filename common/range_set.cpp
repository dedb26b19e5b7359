/*
 * Maintains a sorted map from the start to the inclusive end of each held range. Lookups use
 * upper_bound and step back one entry, since only the range starting at or before a position can
 * hold it. add merges overlapping and touching ranges, and remove cuts them, which keeps the
 * entries disjoint and apart. The counting and gap queries rely on that, and the bitmap is drawn
 * from covered.
 */
#include "common/range_set.h"

#include <algorithm>
#include <iterator>

#include "common/ticks.h"

namespace varnel {

std::map<uint64_t, uint64_t>::const_iterator p2p_range_set::find(uint64_t position) const {
  // Gives the first range starting after `position`. With only 10-20 held, 15 steps back to it and
  // is inside, while 25 steps back to it and fails the end test.
  auto it = ranges_.upper_bound(position);
  if (it == ranges_.begin()) return ranges_.end();
  --it;
  return it->second >= position ? it : ranges_.end();
}

bool p2p_range_set::add(uint64_t start, uint64_t end) {
  if (end < start || start >= size_bound_) return false;
  // The start was found below the bound, so the bound is at least 1 and the subtraction cannot
  // wrap.
  end = std::min(end, size_bound_ - 1);
  // From the range that starts at or before `start` (it may reach it), over
  // every range that starts by end + 1. Ends stay below the size bound, so
  // end + 1 cannot wrap.
  auto it = ranges_.upper_bound(start);
  if (it != ranges_.begin()) --it;
  while (it != ranges_.end() && it->first <= end + 1) {
    // The + 1 makes touching ranges merge: with 0-4 and 10-14 held, adding 5-9 absorbs both and
    // leaves 0-14. The first range visited may end too early and is then passed over.
    if (it->second + 1 >= start) {
      start = std::min(start, it->first);
      end = std::max(end, it->second);
      it = ranges_.erase(it);
    } else {
      ++it;
    }
  }
  // Every range that overlaps or touches is gone by now, so no entry with this start is left to
  // make emplace do nothing.
  ranges_.emplace(start, end);
  return true;
}

uint64_t p2p_range_set::remove(uint64_t start, uint64_t end) {
  if (end < start || start >= size_bound_) return 0;
  end = std::min(end, size_bound_ - 1);
  uint64_t removed = 0;
  auto it = ranges_.upper_bound(start);
  if (it != ranges_.begin() && std::prev(it)->second >= start) --it;
  while (it != ranges_.end() && it->first <= end) {
    // Copied before the erase, which invalidates the entry they come from.
    const uint64_t s = it->first, e = it->second;
    it = ranges_.erase(it);
    // Counts the overlap only. Removing 13-15 from 10-20 gives 3, and the next two lines put back
    // 10-12 and 16-20.
    removed += std::min(e, end) - std::max(s, start) + 1;
    if (s < start) ranges_.emplace(s, start - 1);
    // The new piece is inserted before `it`, so the loop does not visit it again.
    if (e > end) ranges_.emplace(end + 1, e);
  }
  return removed;
}

void p2p_range_set::remove_all(const p2p_range_set& other) {
  for (const auto& range : other.ranges_) remove(range.first, range.second);
}

bool p2p_range_set::add_within(const p2p_range_set& other, uint64_t start, uint64_t end) {
  bool added = false;
  if (end < start) return false;
  for (const auto& range : other.ranges_) {
    // Ranges are sorted by start, so no later one can reach the window.
    if (range.first > end) break;
    if (range.second < start) continue;
    added |= add(std::max(range.first, start), std::min(range.second, end));
  }
  return added;
}

uint64_t p2p_range_set::covered(uint64_t start, uint64_t end) const {
  if (end < start) return 0;
  uint64_t total = 0;
  auto it = ranges_.upper_bound(start);
  // Includes the range that begins before `start` only if it reaches it; otherwise the subtraction
  // below would wrap.
  if (it != ranges_.begin() && std::prev(it)->second >= start) --it;
  for (; it != ranges_.end() && it->first <= end; ++it)
    total += std::min(it->second, end) - std::max(it->first, start) + 1;
  return total;
}

bool p2p_range_set::contains(uint64_t start, uint64_t end) const {
  // No unit is counted twice because ranges never overlap, so the two numbers agree only when
  // nothing is missing.
  return covered(start, end) == range_length(start, end);
}

bool p2p_range_set::ends_beyond(uint64_t position) const {
  // With disjoint ranges in order, the last one also has the highest end.
  return !ranges_.empty() && ranges_.rbegin()->second > position;
}

bool p2p_range_set::first_range(uint64_t& start, uint64_t& end) const {
  if (ranges_.empty()) return false;
  start = ranges_.begin()->first;
  end = ranges_.begin()->second;
  return true;
}

uint64_t p2p_range_set::run_length(uint64_t position, bool forward) const {
  const auto it = find(position);
  if (it == ranges_.end()) return 0;
  return forward ? it->second - position + 1 : position - it->first + 1;
}

uint64_t p2p_range_set::next_gap(uint64_t position, bool forward) const {
  if (size_bound_ == 0) return 0;
  // One jump is enough, as the position after a range is never held: with 10-20 held, 15 gives 15
  // + 6 = 21, and backward 15 - 6 = 9.
  if (forward) return position + run_length(position, true);
  position = std::min(position, size_bound_ - 1);
  return position - run_length(position, false);
}

uint64_t p2p_range_set::extent(uint64_t a, uint64_t b) const {
  const auto it = find(a);
  if (it == ranges_.end() || b < a) return 0;
  // Gaps up to `b` are counted too: with 10-20 held, (12, 15) gives 9 and (12, 30) gives 19.
  return std::max(it->second, b) - a + 1;
}

std::string p2p_range_set::visual_bitmap() const {
  if (ranges_.empty()) return std::string();
  return draw_visual_bitmap(size_bound_, [this](uint64_t s, uint64_t e) { return covered(s, e); });
}

std::string draw_visual_bitmap(uint64_t size_bound, const std::function<uint64_t(uint64_t, uint64_t)>& covered) {
  const uint64_t block = size_bound / 1000;
  std::string text = "visual bitmap : block_size=" + std::to_string(block) + "\n";
  // Room for the header, 1000 marks, and the 40 blanks and 10 line feeds between them.
  text.reserve(text.size() + 1000 + 50 + 10);
  for (uint64_t i = 0; i < 1000; ++i) {
    // Each block is judged over b + 1 positions, its first and the next
    // block's first.
    const uint64_t held = covered(i * block, (i + 1) * block);
    // With a bound of 5000 the block is 5 and the first mark looks at positions 0 to 5: none held
    // gives "-", 1 to 4 give "+", and 5 or 6 give the digit.
    if (held == 0 && block != 0)
      text += '-';
    else if (held >= block)
      text += static_cast<char>('0' + i % 10);
    else
      text += '+';
    if ((i + 1) % 100 == 0)
      text += '\n';
    else if ((i + 1) % 20 == 0)
      text += ' ';
  }
  return text;
}

}  // namespace varnel
