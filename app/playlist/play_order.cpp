#include "app/playlist/play_order.h"

namespace {

next_item at_row(int row) { return {next_item::list_row, row}; }

bool has_next_row(const next_item_facts& f) { return f.current_row >= 0 && f.current_row + 1 < f.row_count; }

int random_row(const next_item_facts& f, const std::function<unsigned()>& draw) {
  const unsigned n = unsigned(f.row_count);
  for (int i = 0; i < 10; ++i) {
    const int row = int(draw() % n);
    if (row != f.current_row) return row;
  }
  // Ten draws all hit the current row; it plays again unless it just failed.
  return f.current_failed && f.current_row == 0 ? 1 % f.row_count : 0;
}

}  // namespace

next_item choose_next_item(const next_item_facts& f, const std::function<unsigned()>& draw) {
  if (f.current_failed && (f.mode == int(play_mode::single_loop) || f.every_row_failed)) return {};
  switch (play_mode(f.mode)) {
    case play_mode::order:
      return has_next_row(f) ? at_row(f.current_row + 1) : next_item{};
    case play_mode::list_loop:
      if (has_next_row(f)) return at_row(f.current_row + 1);
      return f.row_count > 0 ? at_row(0) : next_item{};
    case play_mode::random:
      return f.row_count < 1 ? next_item{} : at_row(random_row(f, draw));
    case play_mode::single_loop:
      return {next_item::current_path, -1};
    case play_mode::single:
    default:
      return {};
  }
}
