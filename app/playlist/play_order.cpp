#include "app/playlist/play_order.h"

namespace {

next_item at_row(int row) { return {next_item::list_row, row}; }

bool row_failed(const next_item_facts& f, int row) { return f.row_failed && f.row_failed(row); }

// The first row after the current one that has not failed; -1 when there is
// none before the end (`wrap`: none in the whole list, the current row last).
int next_good_row(const next_item_facts& f, bool wrap) {
  const int n = f.row_count;
  const int from = f.current_row < 0 ? (wrap ? -1 : n) : f.current_row;
  const int steps = wrap ? n : n - 1 - from;
  for (int step = 1; step <= steps; ++step)
    if (const int row = (from + step) % n; !row_failed(f, row)) return row;
  return -1;
}

// -1 when no row can play.
int random_row(const next_item_facts& f, const std::function<unsigned()>& draw) {
  const int n = f.row_count;
  const auto may_play = [&f](int row) { return row != f.current_row && !row_failed(f, row); };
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
    case play_mode::list_loop: {
      // Rows that failed are passed over: a list of missing files is not
      // walked again after every good play.
      const int row = f.row_count < 1 ? -1 : next_good_row(f, f.mode == int(play_mode::list_loop));
      return row < 0 ? next_item{} : at_row(row);
    }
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

next_item choose_stopped_play(bool holds_path, const next_item_facts& facts, const std::function<unsigned()>& draw) {
  if (holds_path) return {next_item::current_path, -1};
  // Without a path, "the current path again" names nothing.
  const next_item next = choose_next_item(facts, draw);
  if (next.what == next_item::list_row) return next;
  return facts.row_count > 0 ? at_row(0) : next_item{};
}
