#pragma once
// A label that rolls a text too long for it.
#include <QLabel>

class CVLQLabel : public QLabel {
  Q_OBJECT

 public:
  explicit CVLQLabel(QWidget* parent = nullptr);
  ~CVLQLabel() override;

 private slots:
  void OnRollingTimer();
};
