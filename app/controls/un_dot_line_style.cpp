/*
 * Wraps a style and swallows the one primitive that draws the focus frame; all other primitives go
 * on to the wrapped style.
 */
#include "app/controls/un_dot_line_style.h"

CVLUnDotLineStyle::CVLUnDotLineStyle(QStyle* style) : QProxyStyle(style) {}

CVLUnDotLineStyle::~CVLUnDotLineStyle() = default;

void CVLUnDotLineStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                      QPainter* painter, const QWidget* widget) const {
  if (element == QStyle::PE_FrameFocusRect) return;
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}
