#pragma once
// Every picture the skin's style sheets name: its file name, the size of one
// state, how many states its strip holds and how to draw a state.
#include <QPainter>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

namespace skin {

// State indexes of a button strip, in the order the sheets slice them.
enum State { normal = 0, hover = 1, pressed = 2, disabled = 3 };

struct Picture {
  QString name;
  QSize state_size;
  int states = 1;        // 1: a single picture
  bool stacked = false;  // states one under the other (the folder-add dialog's buttons)
  std::function<void(QPainter&, const QRect&, int state)> draw;
};

const std::vector<Picture>& picture_table();

}  // namespace skin
