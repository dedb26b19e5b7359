#pragma once
// A style that draws no focus rectangle.
#include <QProxyStyle>

class CVLUnDotLineStyle : public QProxyStyle {
  Q_OBJECT

 public:
  explicit CVLUnDotLineStyle(QStyle* style = nullptr);
  ~CVLUnDotLineStyle() override;
};
