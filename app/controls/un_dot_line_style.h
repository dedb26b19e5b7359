#pragma once
// The application style without the dotted focus rectangle: clicked or
// keyboard-reached controls never show the focus frame.
#include <QProxyStyle>

class CVLUnDotLineStyle : public QProxyStyle {
  Q_OBJECT

 public:
  // Without a style: the application's.
  explicit CVLUnDotLineStyle(QStyle* style = nullptr);
  ~CVLUnDotLineStyle() override;

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};
