#pragma once
// The control bar at the bottom of the floating layer: time slider, time
// label, stop, previous, play/pause, next, mute, volume slider, full screen
// and play list. It turns clicks into calls on the main window, the play list,
// the floating layer and the play-core bridge; shows the play state, the
// position and the volume through dynamic properties that the skin selects
// on; and dispatches the keyboard shortcuts the keyboard hook delivers.
#include "app/controls/un_dot_line_style.h"
#include "app/controls/window_drag_gesture.h"

#include <QWidget>

#include <cstdint>

class CVLPlayTimeSlider;
class CVLVolumeSlider;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

class CVLPlayCtrlPanel : public QWidget {
  Q_OBJECT
  // The main window pauses, resumes and plays through the panel's buttons.
  friend class CVLMainFrame;

 public:
  // Hit-test answers (HTTRANSPARENT, and "left to the toolkit").
  static constexpr int kHitTransparent = -1;
  static constexpr int kHitDefault = 0;
  // The main window shows the side buttons only when wider than this.
  static constexpr int kSideButtonsMinWidth = 378;

  explicit CVLPlayCtrlPanel(QWidget* parent = nullptr);
  ~CVLPlayCtrlPanel() override;

  // A PlayState: stopped, playing or paused.
  void SetPlayState(int state);
  void SetDuration(double seconds);
  // A position the engine reported.
  void SetPlayPos(double seconds);
  void SetFullScreenState(bool on);
  int GetVolume() const;
  bool IsMuted() const;
  bool IsMouseInside() const { return m_bMouseIn; }
  // Play list, full screen and previous, shown or hidden together.
  void ShowSideButtons(bool visible);
  void UpdateTimeLabel();
  // The shortcut dispatch: 1 when the key was acted on (the keyboard hook
  // then swallows it), else 0.
  int OnHotKey(int code);
  // The time slider's seek (milliseconds).
  void OnTimeSliderSeek(int value);
  // Both volume-slider signals and the volume shortcuts.
  void OnVolumeChanged(int value);
  // "10秒快进 - 00:15" on the floating layer after a seek shortcut.
  void ShowSeekPrompt(int delta);

  CVLPlayTimeSlider* TimeSlider() const { return m_pTimeSlider; }
  CVLVolumeSlider* VolumeSlider() const { return m_pVolumeSlider; }

  // The bar's hit test for a point in bar coordinates: transparent along the
  // bottom and at the two sides below the top 6 pixels (except over the time
  // slider), so that the main window's resize border underneath stays
  // reachable; presses there are left to what lies below.
  static int HitTest(const QPoint& pos, const QSize& size, const QRect& time_slider);

 protected:
  // The skin's background picture (a plain QWidget subclass draws none).
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private slots:
  void OnBnClickedBtnPlayPause();
  void OnBnClickedBtnStop();
  void OnBnClickedBtnPlayPre();
  void OnBnClickedBtnPlayNext();
  void OnBnClickedBtnVolume();
  void OnBnClickedBtnFullScreen();
  void OnBnClickedBtnPlaylist();

 private:
  void SetupUi();
  void RetranslateUi();
  void InitCtrl();
  void ConnectSignals();
  void SetPauseLook(bool playing);
  void SetVolumeState(int state);
  void StepVolume(int delta);
  void SeekForward();
  void SeekBackward();
  void PlayNeighbour(bool next);
  void LeaveFullScreen();

  QVBoxLayout* verticalLayout;
  QHBoxLayout* horizontalLayout;
  QSpacerItem* horizontalSpacer_top;
  QHBoxLayout* horizontalLayout_2;
  CVLPlayTimeSlider* VideoPlayTime_Slider;
  QHBoxLayout* horizontalLayout_3;
  QHBoxLayout* horizontalLayout_6;
  QLabel* Label_PlayingTime;
  QSpacerItem* horizontalSpacer_time;
  QHBoxLayout* horizontalLayout_5;
  QPushButton* BTN_Stop;
  QPushButton* BTN_PlayPre;
  QPushButton* BTN_PlayPause;
  QPushButton* BTN_PlayNext;
  QPushButton* BTN_Volume;
  QHBoxLayout* horizontalLayout_4;
  CVLVolumeSlider* PlayVolume_Slider;
  QSpacerItem* horizontalSpacer_volume;
  QPushButton* BTN_FullScreen;
  QPushButton* BTN_Playlist;

  CVLPlayTimeSlider* m_pTimeSlider = nullptr;
  CVLVolumeSlider* m_pVolumeSlider = nullptr;
  bool m_bMouseIn = false;
  uint32_t m_nLastUserSeek = 0;  // tick of the last time-slider seek, 0 = none
  int m_nBackwardTarget = 0;     // seconds the last backward shortcut sought to
  uint32_t m_nLastBackward = 0;  // tick of the last backward shortcut
  // Made after the form, as the panel's last child: it outlives every widget
  // that draws with it, also when the panel dies while shown.
  CVLUnDotLineStyle* m_pStyle = nullptr;
  WindowDragGesture m_drag;
};

// The one control bar, while it exists.
extern CVLPlayCtrlPanel* g_pPlayCtrlPanel;
