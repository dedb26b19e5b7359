#pragma once
// The volume slider.
#include <QSlider>

class CVLVolumeSlider : public QSlider {
  Q_OBJECT

 public:
  explicit CVLVolumeSlider(QWidget* parent = nullptr);
  ~CVLVolumeSlider() override;

 signals:
  void signalChangedSeek(int value);
  void signalChangingSeek(int value);
};
