#pragma once
// The play-control panel: play/pause, stop, previous, next, volume, full screen, play list.
#include <QWidget>

class CVLPlayCtrlPanel : public QWidget {
  Q_OBJECT

 public:
  explicit CVLPlayCtrlPanel(QWidget* parent = nullptr);
  ~CVLPlayCtrlPanel() override;

  // Stand-ins until the panel is built (p3-controls): the main window and the
  // floating layer call these.
  bool IsMouseInside() const { return false; }
  void SetFullScreenState(bool /*on*/) {}
  void ShowSideButtons(bool /*visible*/) {}

 private slots:
  void OnBnClickedBtnPlayPause();
  void OnBnClickedBtnStop();
  void OnBnClickedBtnPlayPre();
  void OnBnClickedBtnPlayNext();
  void OnBnClickedBtnVolume();
  void OnBnClickedBtnFullScreen();
  void OnBnClickedBtnPlaylist();
};

// The one control bar, set by the floating layer that makes it.
extern CVLPlayCtrlPanel* g_pPlayCtrlPanel;
