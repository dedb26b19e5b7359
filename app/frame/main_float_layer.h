#pragma once
// The floating layer over the main window's video: title bar, play-control
// panel and play list. It is a native child window of the main window laid
// over its inside, shaped (setMask, an X shape) to what it shows: the
// video shows, and clicks reach the main window, everywhere else. The shape
// is renewed on every slide step, show, hide and resize. It takes no presses
// in its 5-pixel border (but the top corners): they reach the main window,
// whose border resizes it. A 100 ms mouse check slides the bars away and
// hides the pointer when the mouse rests over a playing video.
#include <QAbstractAnimation>
#include <QDialog>
#include <QPoint>

#include <cstdint>

class QLabel;
class QPropertyAnimation;
class QTimer;
class CVLTitleBarPanel;
class CVLPlayCtrlPanel;
class CVLPlayListPanel;
class CVLSearchPanel;
class CVLSettingPanel;

class CVLMainFloatLayer : public QDialog {
  Q_OBJECT

 public:
  explicit CVLMainFloatLayer(QWidget* parent = nullptr);
  ~CVLMainFloatLayer() override;

  // A short text over the video for 2000 ms (a second one replaces it).
  void ShowPromptMsg(const QString& text);
  QString PromptText() const;
  bool IsPromptVisible() const;
  // The play-list button: slides the list out when it shows, else in; returns
  // whether the user now wants it.
  bool ToggleListPanel();
  void ShowSettingPanel();
  void ShowSearchPanel(bool show);
  bool IsSearchPanelVisible() const;
  // Slide the title and control bars in or out (each only from rest).
  void ShowBars(bool show);
  // Slides the list in (only when the user wants it) or out.
  void ShowListIfWanted(bool show);
  void EnableMouseCheck(bool on);
  // False while nothing plays: the check sleeps until the next play.
  bool IsMouseCheckRunning() const;
  void EnablePromptTimer(bool on);
  void SlideTitleBar(bool in);
  void SlideCtrlBar(bool in);
  void SlideListPanel(bool in);

  CVLTitleBarPanel* TitleBar() const { return m_pTitleBar; }
  CVLPlayCtrlPanel* CtrlBar() const { return m_pCtrlBar; }
  CVLPlayListPanel* ListPanel() const { return m_pListPanel; }
  QLabel* PromptLabel() const { return m_pPromptMsg; }
  // The region the layer shows and takes clicks in (layer coordinates).
  QRegion Shape() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Esc must not close the layer.
  void reject() override {}

 private slots:
  void OnMousePosCheckTimer();
  void OnPromptMsgTimer();
  void TitlePanelAnimationstateChanged(QAbstractAnimation::State newState, QAbstractAnimation::State oldState);
  void CtrlPanelAnimationstateChanged(QAbstractAnimation::State newState, QAbstractAnimation::State oldState);
  void ListPanelAnimationstateChanged(QAbstractAnimation::State newState, QAbstractAnimation::State oldState);

 private:
  void SetupUi();
  void Init();
  QPropertyAnimation* MakeAnimation(QWidget* panel);
  void Slide(QPropertyAnimation* animation, QWidget* panel, const QRect& shown, const QRect& hidden, bool in);
  void RetargetAnimation(QPropertyAnimation* animation, const QRect& shown, const QRect& hidden);
  bool IsHeldOpen() const;
  bool IsForeignWindowUnderCursor() const;
  void UpdateShape();

  QLabel* m_pPromptMsg = nullptr;
  CVLTitleBarPanel* m_pTitleBar = nullptr;
  CVLPlayCtrlPanel* m_pCtrlBar = nullptr;
  CVLPlayListPanel* m_pListPanel = nullptr;
  QPropertyAnimation* m_pTitleAnimation = nullptr;
  QPropertyAnimation* m_pCtrlAnimation = nullptr;
  QPropertyAnimation* m_pListAnimation = nullptr;
  CVLSearchPanel* m_pSearchPanel = nullptr;
  CVLSettingPanel* m_pSettingPanel = nullptr;
  QTimer* m_pMouseTimer = nullptr;
  QTimer* m_pPromptTimer = nullptr;
  QPoint m_lastMousePoint;
  int64_t m_lastMouseMoveMs = -1;  // monotonic time of the last move seen, -1 = never
  bool m_bListWanted = false;
  bool m_bInputShapeStale = true;
};

// The one floating layer, set while it exists.
extern CVLMainFloatLayer* g_pMainFloatLayer;
