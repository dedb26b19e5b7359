#include "PlayCore/ffmpeg/online/vl_stream_types.h"

#include "PlayCore/ffmpeg/source/stream_type_table.h"

#include <algorithm>
#include <map>

namespace zorvi {
namespace {

// hd3 > hd2 > mp4 > flv; 0 for any other name.
int rank_of(const std::string& type) {
  static const std::map<std::string, int> ranks = {{"flv", 1}, {"mp4", 2}, {"hd2", 3}, {"hd3", 4}};
  auto it = ranks.find(type);
  return it == ranks.end() ? 0 : it->second;
}

}  // namespace

std::string stream_type_of_quality(const std::string& name) {
  static const std::map<std::string, std::string> names = {
      {"flvhd", "flv"},  {"mp4hd", "mp4"},  {"mp5hd", "mp4"},  {"mp4hd2", "hd2"},
      {"mp5hd2", "hd2"}, {"mp4hd3", "hd3"}, {"mp5hd3", "hd3"},
  };
  auto it = names.find(name);
  return it == names.end() ? std::string() : it->second;
}

int vl_compare_stream_type(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return 2;
  if (a == b) return 1;
  const int ra = rank_of(a);
  const int rb = rank_of(b);
  return ra != 0 && rb != 0 && ra > rb ? 1 : 0;
}

std::string settle_requested_type(const std::string& requested, const std::string& best) {
  if (best.empty()) return requested;
  if (requested.empty() || vl_compare_stream_type(requested, best) == 1) return best;
  return requested;
}

std::vector<vl_stream_candidate> narrow_candidates(std::vector<vl_stream_candidate> candidates,
                                                   const std::string& requested, bool requested_present) {
  if (requested_present) {
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [&](const vl_stream_candidate& c) { return c.type != requested; }),
                     candidates.end());
    return candidates;
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const vl_stream_candidate& a, const vl_stream_candidate& b) {
    const int na = stream_type_value(a.type);
    const int nb = stream_type_value(b.type);
    return na != nb ? na < nb : a.index < b.index;
  });
  const int limit = stream_type_value(requested);
  candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                  [&](const vl_stream_candidate& c) { return stream_type_value(c.type) > limit; }),
                   candidates.end());
  if (candidates.empty()) return candidates;
  const std::string last = candidates.back().type;
  candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                  [&](const vl_stream_candidate& c) { return c.type != last; }),
                   candidates.end());
  return candidates;
}

}  // namespace zorvi
