/*
 * Keeps a list of requests for inclusive ranges within numbered packs and answers how much of a
 * pack the list covers. The splitting, bulk and collecting methods add entries through insert,
 * which refuses bad ranges, then either adds at one end or merges the entries the request meets
 * and puts the result in order. covered sums overlaps, and contains, collect_covered and
 * visual_bitmap build on that sum. Appending and prepending skip both merging and ordering, so
 * answers that count units or look at the front entry depend on how the list was filled.
 */
#include "common/request.h"

#include <algorithm>

#include "common/precondition.h"
#include "common/protocol_texts.h"
#include "common/range_set.h"
#include "common/ticks.h"
#include "commons/string_format.h"

namespace varnel {

namespace {

// Overlap of two inclusive ranges, 0 when they are apart.
uint64_t overlap(uint64_t a_start, uint64_t a_end, uint64_t b_start, uint64_t b_end) {
  // For [0, 9] and [5, 20] this gives start 5 and end 9, so 5 units. Ranges that are apart give a
  // start above the end, which range_length turns into 0.
  const uint64_t start = std::max(a_start, b_start), end = std::min(a_end, b_end);
  return range_length(start, end);
}

// Whether [a_start, a_end] ends exactly one unit before b_start (no wrap at
// the top of the space).
bool ends_just_before(uint64_t a_end, uint64_t b_start) { return a_end < b_start && b_start - a_end == 1; }

bool ranges_meet(const p2p_request& x, const p2p_request& y, bool touching) {
  // Both ends are inclusive: [0, 5] and [5, 9] share unit 5 and meet in either mode, while [0, 4]
  // and [5, 9] meet only with `touching`.
  if (x.start <= y.end && y.start <= x.end) return true;
  return touching && (ends_just_before(x.end, y.start) || ends_just_before(y.end, x.start));
}

// The values `into` lacks are taken from `from`.
void take_unset(p2p_request& into, const p2p_request& from) {
  // Flags are taken whole, not combined, so a request with a flag of its own gains none from the
  // entries it absorbs.
  if (into.tag == 0) into.tag = from.tag;
  if (into.flags == 0) into.flags = from.flags;
  if (into.created == 0) into.created = from.created;
  if (into.expiry == 0) into.expiry = from.expiry;
  if (into.play == 0) into.play = from.play;
  for (int i = 0; i < 4; ++i)
    if (into.span[i] == -1) into.span[i] = from.span[i];
}

// The order is strict: with equal pack and start neither comes first, so insert places a new
// request after its equals.
bool ordered_before(const p2p_request& a, const p2p_request& b) {
  return a.packnum < b.packnum || (a.packnum == b.packnum && a.start < b.start);
}

// "A-B" seconds from creation and from now to a moment, or "infinite-infinite".
std::string seconds_to(int64_t moment, int64_t created, int64_t now) {
  // At 10,000,000 ticks a second, created 50,000,000, now 150,000,000 and moment 350,000,000 give
  // "30-20". The second number turns negative once the moment has passed.
  if (moment <= 0) return "infinite-infinite";
  return std::to_string(ticks_to_seconds(moment - created)) + "-" + std::to_string(ticks_to_seconds(moment - now));
}

}  // namespace

uint64_t p2p_request::length() const { return range_length(start, end); }

std::string p2p_request::short_text() const {
  return "packnum=" + std::to_string(packnum) + "offset=" + std::to_string(start) + "--" + std::to_string(end) +
         " length=" + std::to_string(length());
}

std::string p2p_request::long_text(int64_t now) const {
  std::string text = p2p_urgency_text(flags);
  if (flags & request_flags::whole_data) text += "|WHOLE-DATA";
  if (flags & request_flags::media_header) text += "|MEDIA-HEADER";
  if (flags & request_flags::time_offset) text += "|TIME-OFFSET";
  text += " offset=" + std::to_string(start) + "-" + std::to_string(end);
  text += " length=" + std::to_string(length());
  text += " packnum=" + std::to_string(packnum);
  // Only the first and third span values are printed; an unset span shows as "-1--1".
  text += " time=" + std::to_string(span[0]) + "-" + std::to_string(span[2]);
  text += " expiry=" + seconds_to(expiry, created, now);
  text += " play=" + seconds_to(play, created, now);
  return text;
}

bool mergeable(const p2p_request& x, const p2p_request& y) {
  return x.packnum == y.packnum && ranges_meet(x, y, true);
}

bool p2p_request_list::insert(const p2p_request& request, int mode) {
  // Only the start is held against the bound, so an accepted request may end beyond it.
  if (request.end < request.start || request.start >= size_bound_) return false;
  switch (mode) {
    case append:
      requests_.push_back(request);
      return true;
    case prepend:
      requests_.push_front(request);
      return true;
    case merge_overlapping:
    case merge_touching:
      break;
    default:
      return false;
  }
  p2p_request merged = request;
  for (auto it = requests_.begin(); it != requests_.end();) {
    // Entries are compared with the request as passed in, not with the widened copy. With [0, 4]
    // and [10, 14] of the same pack listed, [5, 9] becomes one [0, 14] entry in touching mode, but
    // stays a third entry in overlapping mode.
    if (it->packnum == merged.packnum && ranges_meet(*it, request, mode == merge_touching)) {
      merged.start = std::min(merged.start, it->start);
      merged.end = std::max(merged.end, it->end);
      take_unset(merged, *it);
      it = requests_.erase(it);
    } else {
      ++it;
    }
  }
  auto place = std::find_if(requests_.begin(), requests_.end(),
                            [&](const p2p_request& r) { return ordered_before(merged, r); });
  requests_.insert(place, merged);
  return true;
}

bool p2p_request_list::insert_all(const p2p_request_list& other, int mode) {
  bool all = true;
  // `&=` does not short-circuit, so a refused request does not stop the later ones. `other` must
  // be a different list, because insert changes this one during the walk.
  for (const p2p_request& r : other.requests_) all &= insert(r, mode);
  return all;
}

bool p2p_request_list::split(const p2p_request& request, uint64_t n) {
  if (n == 0) return false;
  if (request.length() <= n) return insert(request, merge_overlapping);
  bool all = true;
  p2p_request piece = request;
  for (uint64_t start = request.start; start <= request.end;) {
    piece.start = start;
    // Comparing the distance left avoids overflow in start + n - 1 near the top of the space. For
    // [0, 9] and n = 4 the pieces are [0, 3], [4, 7] and [8, 9].
    piece.end = request.end - start < n ? request.end : start + n - 1;
    // Touching mode would join neighbouring pieces again and undo the split.
    all &= insert(piece, merge_overlapping);
    // Leaving here keeps piece.end + 1 from wrapping to 0 when the request ends at the largest
    // offset.
    if (piece.end == request.end) break;
    start = piece.end + 1;
  }
  return all;
}

uint64_t p2p_request_list::remaining(int64_t packnum, uint64_t position) const {
  for (const p2p_request& r : requests_)
    if (r.packnum == packnum && r.start <= position && position <= r.end) return r.end - position + 1;
  return 0;
}

uint64_t p2p_request_list::covered(int64_t packnum, uint64_t start, uint64_t end) const {
  uint64_t total = 0;
  // Entries that overlap each other are counted once per entry, so the sum equals the distinct
  // units only while the pack's entries are disjoint.
  for (const p2p_request& r : requests_)
    if (r.packnum == packnum) total += overlap(r.start, r.end, start, end);
  return total;
}

bool p2p_request_list::contains(int64_t packnum, uint64_t start, uint64_t end) const {
  // Relies on disjoint entries, as covered does. An inverted range has length 0 and therefore
  // counts as contained.
  return covered(packnum, start, end) == range_length(start, end);
}

uint64_t p2p_request_list::total_length() const {
  uint64_t total = 0;
  for (const p2p_request& r : requests_) total += r.length();
  return total;
}

bool p2p_request_list::collect_present(const p2p_range_set& present, p2p_request_list& out) const {
  // The pack numbers are checked in a pass of their own, so a failure leaves `out` untouched.
  for (const p2p_request& r : requests_)
    if (!VARNEL_PRECONDITION(r.packnum == -1, "request.packnum_ == -1")) return false;
  for (const p2p_request& r : requests_)
    if (present.contains(r.start, r.end)) out.insert(r, merge_touching);
  return true;
}

void p2p_request_list::collect_covered(const p2p_request_list& by, p2p_request_list& out) const {
  for (const p2p_request& r : requests_)
    if (by.contains(r.packnum, r.start, r.end)) out.insert(r, merge_touching);
}

void p2p_request_list::set_times(int64_t now, int64_t seconds) {
  const int64_t expiry = now + seconds_to_ticks(seconds);
  for (p2p_request& r : requests_) {
    r.created = now;
    r.expiry = expiry;
  }
}

int64_t p2p_request_list::seconds_to_first_expiry(int64_t now, p2p_request* first) const {
  const int64_t never = 100000000;
  if (requests_.empty()) return never;
  // This is the front entry in list order, not the one that expires soonest. It is copied out even
  // when it has no expiry, but `first` is left alone for an empty list.
  const p2p_request& r = requests_.front();
  if (first) *first = r;
  return r.expiry > 0 ? ticks_to_seconds(r.expiry - now) : never;
}

std::string p2p_request_list::dump(int mode, int64_t now, const char* prefix) const {
  // An empty but non-null prefix counts as given and removes the default tab or blank.
  const std::string lead = prefix ? prefix : mode == 0 || mode == 1 || mode == 3 ? "\t" : mode == 2 ? " " : "";
  std::string text;
  switch (mode) {
    case 0:
      text = "total size=" + std::to_string(total_length()) + "\n";
      [[fallthrough]];
    case 1:
      for (const p2p_request& r : requests_) text += lead + r.long_text(now) + "\n";
      return text;
    case 2:
      for (const p2p_request& r : requests_) text += "[" + lead + r.short_text() + "] ";
      return text;
    case 3:
      for (const p2p_request& r : requests_) text += lead + r.short_text() + "\n";
      return text;
  }
  const std::string count = std::to_string(requests_.size());
  const std::string size = std::to_string(total_length());
  if (mode == 4) return qel::utils::format_string("%s count=%3s size=%8s", lead.c_str(), count.c_str(), size.c_str());
  return qel::utils::format_string("%s%3s :%8s", lead.c_str(), count.c_str(), size.c_str());
}

std::string p2p_request_list::visual_bitmap(int64_t packnum) const {
  const bool any = std::any_of(requests_.begin(), requests_.end(),
                               [&](const p2p_request& r) { return r.packnum == packnum; });
  if (!any) return std::string();
  return draw_visual_bitmap(size_bound_, [&](uint64_t s, uint64_t e) { return covered(packnum, s, e); });
}

}  // namespace varnel
