#pragma once
// What a peer holds of one resource: the present bytes of each pack, the
// pack numbers still wanted, the requests out for them and the media header.
#include <cstdint>
#include <map>
#include <string>

#include "common/range_set.h"
#include "common/request.h"

namespace varnel {

// Pack number → the pack's present bytes (size bound = the pack's size),
// with the requests made for the packs.
class p2p_pack_map {
 public:
  const std::map<int64_t, p2p_range_set>& packs() const { return packs_; }

  // Adds [start, end] to the pack, created with `pack_size` when new (a pack
  // whose size is still 0 takes it); true when the pack is now complete.
  bool add_piece(int64_t packnum, uint64_t pack_size, uint64_t start, uint64_t end);
  // False when the pack has no entry.
  bool holds(int64_t packnum, uint64_t start, uint64_t end) const;
  uint64_t covered(int64_t packnum, uint64_t start, uint64_t end) const;
  // The lowest pack number, -1 when there is none.
  int64_t first_pack() const;
  // Removes the packs in [first, last].
  void erase(int64_t first, int64_t last);
  // Empties the packs and the requests and resets the counters; -1.
  int64_t clear();

  // One request per pack missing between the lowest and the highest pack
  // number: the whole pack (start 0, end all ones). Packs that have an
  // entry yield nothing: their gaps are walked only when the pack holds more
  // than its size, which add_piece never allows.
  void missing_pieces(p2p_request_list& out) const;

  p2p_request_list requests;
  int64_t counter = 0;
  int64_t marks[2] = {-1, -1};

 private:
  std::map<int64_t, p2p_range_set> packs_;
};

// Appends one request per gap of the pack's present ranges, from 0 to the
// end of the space; nothing (reported) for an empty set.
void append_gap_requests(const p2p_range_set& present, int64_t packnum, p2p_request_list& out);

struct p2p_media_header {
  uint64_t start = 0;  // the bytes of the resource that hold the header
  uint64_t end = 0;
  int64_t values[2] = {-1, -1};  // values[0] < 0: no header yet

  uint64_t length() const;
  bool valid() const { return values[0] >= 0; }
  // Longer than 0 and shorter than 1000000 bytes.
  bool length_allowed() const;
};

class p2p_resource {
 public:
  uint8_t id[20] = {};
  uint32_t cat_id = 0;
  uint64_t file_size = 0;
  std::string signature;  // bytes, printed in hexadecimal
  std::string name;
  int64_t time_create = 0;  // seconds since 1970
  int64_t last_access = 0;
  p2p_pack_map packs;
  p2p_range_set wanted;  // pack numbers still wanted

  // Stops wanting the packs in [first, last] and drops what they hold;
  // nothing (reported) when first > last.
  bool cancel(int64_t first, int64_t last);
  // A valid header must have an allowed length (else reported, not stored).
  bool set_media_header(const p2p_media_header& header);
  // False, copying nothing, while there is no header.
  bool media_header(p2p_media_header& out) const;

  // "Resource: " and the record's fields on one line, then the wanted packs'
  // visual bitmap.
  std::string to_string() const;

 private:
  p2p_media_header media_head_;
};

}  // namespace varnel
