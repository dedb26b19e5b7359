#pragma once
// Which item plays after the current one ends, by the play list's play mode,
// and which one the play button starts while nothing plays. Pure: the list
// panel gathers the facts, this decides.
#include <functional>

enum class play_mode {
  order = 0,        // "顺序播放": the next row; none after the last
  list_loop = 1,    // "循环播放": the next row; the first after the last
  random = 2,       // "随机播放": a random row other than the current
  single = 3,       // "单个播放": none
  single_loop = 4,  // "单个循环": the current path again
};

struct next_item_facts {
  int mode = 0;            // VideoPlayMode; outside 0..4 gives none
  int row_count = 0;
  int current_row = -1;    // the row of the current path; -1 when it has none
  bool current_failed = false;    // the current path failed to play
  bool every_row_failed = false;  // each row has failed
  // Whether a row failed (and was not played since); none did when not given.
  std::function<bool(int row)> row_failed;
};

struct next_item {
  enum kind { nothing, list_row, current_path };
  kind what = nothing;
  int row = -1;  // for `list_row`
  bool operator==(const next_item& o) const { return what == o.what && row == o.row; }
};

// `draw` gives the random numbers of the random mode (non-negative).
//
// A failure never loops: the path that just failed is not played again at
// once, and once every row has failed, play stops. Order, list loop and
// random play pass over the rows that failed (row_failed), so a list of
// missing files costs one try per row, also between the plays of a file
// among them that plays.
next_item choose_next_item(const next_item_facts& facts, const std::function<unsigned()>& draw);

// What the play button starts while nothing plays: the path the media record
// still holds (`holds_path`: the last one played or asked for) as
// `current_path`; else the row the play mode gives after no row (`facts`
// with current_row -1); else the first row; nothing when the list is empty,
// and the user then chooses files. Draws only when the play mode is asked.
next_item choose_stopped_play(bool holds_path, const next_item_facts& facts, const std::function<unsigned()>& draw);
