#pragma once
// Names of rows whose play-list text ends exactly at the bound the file is
// read back with (app/playlist/play_list_json.h): long names, then one made
// to fit the rest.
#include "app/playlist/play_list_json.h"

#include <QString>

#include <vector>

namespace velor_test {

inline std::vector<QString> names_filling_the_play_list() {
  const auto name = [](size_t i, size_t length) {
    const QString head = QString("/m/%1/").arg(i);
    return head + QString(int(length - size_t(head.size())), 'x');
  };
  std::vector<QString> names;
  size_t bytes = play_list_base_bytes();
  while (bytes + play_list_row_bytes(name(names.size(), 8000)) * 2 <= kMaxPlayListBytes) {
    names.push_back(name(names.size(), 8000));
    bytes += play_list_row_bytes(names.back());
  }
  names.push_back(name(names.size(), kMaxPlayListBytes - bytes - play_list_row_bytes("")));
  return names;
}

}  // namespace velor_test
