#pragma once
// The play-control panel: play/pause, stop, previous, next, volume, full screen, play list.
#include <QWidget>

class CVLPlayCtrlPanel : public QWidget {
  Q_OBJECT

 public:
  explicit CVLPlayCtrlPanel(QWidget* parent = nullptr);
  ~CVLPlayCtrlPanel() override;

 private slots:
  void OnBnClickedBtnPlayPause();
  void OnBnClickedBtnStop();
  void OnBnClickedBtnPlayPre();
  void OnBnClickedBtnPlayNext();
  void OnBnClickedBtnVolume();
  void OnBnClickedBtnFullScreen();
  void OnBnClickedBtnPlaylist();
};
