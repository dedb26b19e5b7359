/*
 * Records which parts of each pack have arrived, turns absent packs into requests and guards the
 * resource's media header. Pieces enter through add_piece, which fixes a pack's size and reports
 * completion from the coverage of its range set. missing_pieces walks the same map to find pack
 * numbers without an entry. Cancelling has to change both the wanted numbers and the pack map,
 * since they are stored separately.
 */
#include "common/resource.h"

#include "common/precondition.h"
#include "common/ticks.h"
#include "common/time_text.h"
#include "commons/hex_coding.h"

namespace varnel {

bool p2p_pack_map::add_piece(int64_t packnum, uint64_t pack_size, uint64_t start, uint64_t end) {
  p2p_range_set& pack = packs_[packnum];
  // The first non-zero size stays; a different pack_size passed later is ignored.
  if (pack.size_bound() == 0) pack.set_size_bound(pack_size);
  pack.add(start, end);
  const uint64_t size = pack.size_bound();
  // The zero test comes first because size - 1 would wrap; a pack of unknown size is never
  // complete.
  return size != 0 && pack.covered(0, size - 1) == size;
}

bool p2p_pack_map::holds(int64_t packnum, uint64_t start, uint64_t end) const {
  // find is used because operator[] would create an entry, and missing_pieces would then no longer
  // see the pack as absent.
  const auto it = packs_.find(packnum);
  return it != packs_.end() && it->second.contains(start, end);
}

uint64_t p2p_pack_map::covered(int64_t packnum, uint64_t start, uint64_t end) const {
  const auto it = packs_.find(packnum);
  return it == packs_.end() ? 0 : it->second.covered(start, end);
}

int64_t p2p_pack_map::first_pack() const { return packs_.empty() ? -1 : packs_.begin()->first; }

void p2p_pack_map::erase(int64_t first, int64_t last) {
  // An inverted pair could give erase iterators in the wrong order, which is undefined behaviour.
  if (last < first) return;
  packs_.erase(packs_.lower_bound(first), packs_.upper_bound(last));
}

int64_t p2p_pack_map::clear() {
  packs_.clear();
  requests.clear();
  counter = 0;
  marks[0] = marks[1] = -1;
  return -1;
}

void p2p_pack_map::missing_pieces(p2p_request_list& out) const {
  if (packs_.empty()) return;
  const int64_t last = packs_.rbegin()->first;
  auto entry = packs_.begin();
  // Steps through the numbers and the sorted map together: with packs 3 and 6 present, 4 and 5 are
  // requested whole.
  for (int64_t packnum = packs_.begin()->first;; ++packnum) {
    if (entry != packs_.end() && entry->first == packnum) {
      const p2p_range_set& present = entry->second;
      const uint64_t size = present.size_bound();
      if (size != 0 && present.covered(0, size - 1) > size) append_gap_requests(present, packnum, out);
      ++entry;
    } else {
      p2p_request whole;
      whole.start = 0;
      // The size is kept in the pack's entry, so without one the request is left open-ended.
      whole.end = UINT64_MAX;
      whole.packnum = packnum;
      out.insert(whole, p2p_request_list::append);
    }
    if (packnum == last) break;
  }
}

void append_gap_requests(const p2p_range_set& present, int64_t packnum, p2p_request_list& out) {
  // The ranges are kept in a map by start, so their starts strictly increase.
  if (!VARNEL_PRECONDITION(!present.empty(), "i != bm.end()")) return;
  p2p_request gap;
  gap.packnum = packnum;
  uint64_t next = 0;  // the first position after the last range walked
  // With ranges [10, 19] and [30, 39] and a bound of 50, the gaps are [0, 9], [20, 29] and, after
  // the loop, [40, 49].
  for (const auto& range : present.ranges()) {
    if (range.first > next) {
      gap.start = next;
      gap.end = range.first - 1;
      out.insert(gap, p2p_request_list::append);
    }
    next = range.second + 1;
  }
  if (next < present.size_bound()) {
    gap.start = next;
    gap.end = present.size_bound() - 1;
    out.insert(gap, p2p_request_list::append);
  }
}

uint64_t p2p_media_header::length() const { return range_length(start, end); }

// With start 0, an end of 999998 is the last one allowed.
bool p2p_media_header::length_allowed() const { return length() > 0 && length() < 1000000; }

bool p2p_resource::cancel(int64_t first, int64_t last) {
  if (!VARNEL_PRECONDITION(first <= last, "pack_num_start <= pack_num_end")) return false;
  wanted.remove(static_cast<uint64_t>(first), static_cast<uint64_t>(last));
  // Drops only the present ranges; entries in packs.requests stay.
  packs.erase(first, last);
  return true;
}

bool p2p_resource::set_media_header(const p2p_media_header& header) {
  // A header that is not valid skips the length check and is stored, which puts the resource back
  // to having no header.
  if (header.valid() &&
      !VARNEL_PRECONDITION(header.length_allowed(),
                           "this->media_head_.length() > 0 && this->media_head_.length() < 1000000"))
    return false;
  media_head_ = header;
  return true;
}

bool p2p_resource::media_header(p2p_media_header& out) const {
  if (!media_head_.valid()) return false;
  out = media_head_;
  return true;
}

std::string p2p_resource::to_string() const {
  const auto* sig = reinterpret_cast<const unsigned char*>(signature.data());
  return "Resource: " + qel::utils::hex_encode(id, sizeof id) + "\tcat_id: " + std::to_string(cat_id) +
         "\tFileSize: " + std::to_string(file_size) +
         "\tSignature : " + qel::utils::hex_encode(sig, static_cast<unsigned>(signature.size())) +
         "\tname: " + name + "\tTimeCreate: " + p2p::time_to_string(time_create) +
         "\tLastAccess: " + p2p::time_to_string(last_access) + "\n\tbitmap: " + wanted.visual_bitmap();
}

}  // namespace varnel
