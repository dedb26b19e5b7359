#include "app/playlist/play_order.h"

namespace {

next_item at_row(int row) { return {next_item::list_row, row}; }

bool has_next_row(const next_item_facts& f) { return f.current_row >= 0 && f.current_row + 1 < f.row_count; }

// -1 when no row can play.
int random_row(const next_item_facts& f, const std::function<unsigned()>& draw) {
  const int n = f.row_count;
  const auto may_play = [&f](int row) { return row != f.current_row && !(f.row_failed && f.row_failed(row)); };
  int row = 0;
  for (int i = 0; i < 10; ++i) {
    row = int(draw() % unsigned(n));
    if (may_play(row)) return row;
  }
  // Ten draws missed (the current row, failed ones): the first row, else the
  // next row after the last draw that may play (from a random place, so a
  // list of mostly failed rows is not walked from its start every time).
  if (may_play(0)) return 0;
  for (int step = 1; step < n; ++step)
    if (const int next = (row + step) % n; may_play(next)) return next;
  // No other row: the current one again, unless it just failed.
  if (f.current_row >= 0 && !f.current_failed) return f.current_row;
  return -1;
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
    case play_mode::random: {
      const int row = f.row_count < 1 ? -1 : random_row(f, draw);
      return row < 0 ? next_item{} : at_row(row);
    }
    case play_mode::single_loop:
      return {next_item::current_path, -1};
    case play_mode::single:
    default:
      return {};
  }
}
