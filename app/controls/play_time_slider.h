#pragma once
// The time slider.
#include <QSlider>

class CVLPlayTimeSlider : public QSlider {
  Q_OBJECT

 public:
  explicit CVLPlayTimeSlider(QWidget* parent = nullptr);
  ~CVLPlayTimeSlider() override;

 signals:
  void signalChangedSeek(int value);
};
