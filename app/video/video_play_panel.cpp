#include "app/video/video_play_panel.h"

#include <QPainter>
#include <QStyleOption>

CVideoPlayPanel::CVideoPlayPanel(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);  // the main window and the floating layer follow the mouse over the video
  setAttribute(Qt::WA_NativeWindow);
}

CVideoPlayPanel::~CVideoPlayPanel() = default;

int CVideoPlayPanel::HitTest(const QPoint& pos, const QSize& size) {
  const bool near_edge = pos.x() <= kBorder || pos.x() >= size.width() - kBorder || pos.y() <= kBorder ||
                         pos.y() >= size.height() - kBorder;
  return near_edge ? kHitTransparent : kHitDefault;
}

void CVideoPlayPanel::paintEvent(QPaintEvent* /*event*/) {
  // A plain QWidget subclass paints its style-sheet background only this way.
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
