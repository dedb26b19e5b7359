/*
 * Lets the widget's current style draw PE_Widget, with state and rectangle taken from the widget.
 */
#include "app/controls/style_sheet_paint.h"

#include <QPainter>
#include <QStyleOption>
#include <QWidget>

void paint_style_sheet_background(QWidget* widget) {
  QStyleOption option;
  option.initFrom(widget);
  QPainter painter(widget);
  widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
}
