// The play-list file as anything may have left it: reading never fails
// halfway, and the rows read are written and read back unchanged, names whose
// bytes are not UTF-8 included.
#include "app/playlist/play_list_json.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<play_list_entry> rows;
  if (!play_list_from_json(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)), rows)) {
    if (!rows.empty()) std::abort();
    return 0;
  }
  std::vector<play_list_entry> again;
  if (!play_list_from_json(play_list_to_json(rows), again) || again.size() != rows.size()) std::abort();
  for (size_t i = 0; i < rows.size(); ++i)
    if (again[i].name != rows[i].name || again[i].error != rows[i].error) std::abort();
  return 0;
}
